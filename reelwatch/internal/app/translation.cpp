/*
 * Finds the Chinese for English interface texts and answers Qt's own requests from the same table,
 * after a short list of editing commands.
 */
#include "app/translation.h"

#include <QCoreApplication>
#include <unordered_map>

#include "platform/desktop/qt.h"

namespace reelwatch::app {
namespace {

constexpr translation editCommands[] = {
    {"&Undo", "撤销"},  {"&Redo", "重做"},      {"Cu&t", "剪切"},        {"&Copy", "复制"},    {"&Paste", "粘贴"},
    {"Delete", "删除"}, {"Select All", "全选"}, {"&Select All", "全选"}, {"&Step up", "增加"}, {"Step &down", "减少"},
};

}  // namespace

QString tr(std::string_view text) {
    // Built on the first call. The keys and values are only views, so the table must outlive them,
    // and of duplicate English texts the first wins.
    static const auto renderings = [] {
        std::unordered_map<std::string_view, std::string_view> map;
        for (const auto& [english, chinese] : translations()) map.emplace(english, chinese);
        return map;
    }();
    const auto found = renderings.find(text);
    return platform::desktop::to_qt(found == renderings.end() ? text : found->second);
}

translator::translator() {
    // Needs the application object to exist already.
    QCoreApplication::installTranslator(this);
}

QString translator::translate(const char* context, const char* text, const char*, int) const {
    // Qt reads the names of keys back, so those must stay as they are.
    if (std::string_view(context) == "QShortcut") return {};
    for (const auto& [english, chinese] : editCommands) {
        if (english == text) return platform::desktop::to_qt(chinese);
    }
    // An unknown text comes back unchanged rather than null, so Qt takes it as the answer and asks
    // no further translator.
    return app::tr(text);
}

}  // namespace reelwatch::app
