/*
 * Builds the fixed-width sidebar with the logo, the page buttons, the TikTok session indicator and
 * the status lines. It keeps no state of its own about pages or monitoring: bindings read the
 * application and update the widgets, while clicks go back to it through show(). The buttons paint
 * themselves with the theme passed to draw(), so colours follow the theme at each paint.
 */
#include "app/cell.h"
#include "app/pages.h"
#include "app/panel.h"

namespace reelwatch::app {
namespace {

class navigationItem final : public drawnButton {
public:
    navigationItem(const QString& title, glyph shape) : drawnButton(title), shape_(shape) {
        setText(title);
        setCheckable(true);
        setFixedHeight(44);
    }

private:
    // The checked state wins over hovering: full accent behind the current page, 8% of it under
    // the mouse. At a height of 44 the icon starts 14 from the top, and the text begins at 36,
    // which is the icon's offset of 12 plus its 16 width and a gap of 8.
    void draw(QPainter& painter, const theme& colours) override {
        if (isChecked() || underMouse()) fillRounded(painter, rect(), 6, faded(colours.accent, isChecked() ? 1 : 0.08));
        drawIcon(painter, shape_, QRect(12, (height() - 16) / 2, 16, 16),
                 isChecked() ? colours.onAccent : colours.accent);
        painter.setPen(isChecked() ? colours.onAccent : colours.text);
        painter.drawText(rect().adjusted(36, 0, -12, 0), Qt::AlignVCenter, text());
    }

    glyph shape_;
};

class sessionIndicator final : public drawnButton {
public:
    sessionIndicator() : drawnButton(tr("TikTok session")) { setFixedHeight(40); }

    // Builds the new content first and compares it with what is painted, so a binding that runs
    // often causes no needless repaint.
    void display(const badge& session, avatarCache& avatars) {
        cell content{
            .lines = {{session.title, {12, session.colour, QFont::DemiBold}}, {session.subtitle, {10, tone::muted}}}};
        if (!session.avatar.empty()) content.avatar = {avatars.avatar(session.avatar), 32};
        if (content.looksLike(content_)) return;
        content_ = std::move(content);
        // Read from content_, since content has just been moved from.
        QStringList description{content_.text()};
        if (const auto& avatar = content_.avatar)
            description << tr(avatar->picture.isNull() ? "TikTok account avatar placeholder" : "TikTok account avatar");
        setAccessibleDescription(description.join('\n'));
        setToolTip(plainTooltip(session.tooltip));
        update();
    }

private:
    void draw(QPainter& painter, const theme& colours) override { content_.paint(painter, rect(), colours); }

    cell content_;
};

class navigation final : public panel {
public:
    explicit navigation(application& model) : panel(model) {
        setObjectName("sidebar");
        setFixedWidth(220);
        QLayout* items = column(4, {item(pageKey::streamers, "Streamers", glyph::listCheck),
                                    item(pageKey::recordings, "Recordings", glyph::folder),
                                    item(pageKey::logs, "Logs", glyph::fileText),
                                    item(pageKey::settings, "Settings", glyph::settings),
                                    {}});
        setLayout(column(24, {brand(), growing(items), statusBlock()}, {14, 20, 14, 20}));
    }

private:
    static QLayout* brand() {
        auto* logo =
            new canvas(66, [](QPainter& painter, const QRect& place) { drawLogo(painter, place, currentTheme()); });
        return column(14,
                      {logo, new label("Brightfold", {18, tone::text, QFont::Bold}),
                       new label("Reelwatch", {11, tone::muted, QFont::DemiBold})},
                      {10, 14, 10, 20});
    }

    QWidget* item(pageKey key, std::string_view title, glyph shape) {
        auto* entry = new navigationItem(app::tr(title), shape);
        // The highlight comes from a.page, not from the click, so it also moves when something
        // else switches the page, such as the session indicator.
        bind([=, this] { entry->setChecked(a.page == key); });
        connect(entry, &QAbstractButton::clicked, this, [this, key] { a.show(key); });
        return entry;
    }

    QLayout* statusBlock() {
        const auto ffmpeg = [this] { return "●  " + tr(a.setup.ready ? "FFmpeg ready" : "Raw FLV ready"); };
        // Both monitoring lines are always created. They test the same flag for opposite values,
        // so exactly one is shown.
        return column(12,
                      {divider(), session(), liveLabel(ffmpeg, {12, tone::success}),
                       monitoring(true, "Monitoring active", tone::success),
                       monitoring(false, "Monitoring disabled", tone::warning),
                       new label("v" REELWATCH_VERSION, {10, tone::muted})},
                      {10, 14, 10, 14});
    }

    QWidget* session() {
        auto* indicator = new sessionIndicator;
        bind([=, this] {
            // Passes the session value being edited as well as the saved one, so the badge can
            // take unsaved edits into account.
            indicator->display(sessionBadge(a.form.cfg.Cookie, a.store.Config().Cookie, a.session.state(), a.preview()),
                               a.avatars);
        });
        connect(indicator, &QAbstractButton::clicked, this, [this] {
            // Set before show(), so the request is already in place when the settings page comes
            // up.
            a.accountSettingsRequested = true;
            a.show(pageKey::settings);
        });
        return indicator;
    }

    QWidget* monitoring(bool polling, std::string_view text, tone colour) {
        QLayout* line =
            row(7, {iconView(glyph::connection, 15, colour), growing(new label(app::tr(text), {11, colour}))});
        return shownWhile([this, polling] { return a.snapshot->Polling == polling; }, box(line));
    }
};

}  // namespace

// The widget is created without a parent here; the caller places it in a layout or window that
// then owns it.
QWidget* sidebar(application& model) {
    return new navigation(model);
}

}  // namespace reelwatch::app
