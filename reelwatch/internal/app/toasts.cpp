/*
 * Stacks short-lived notice cards over a host widget. The model's signal leads to add, which
 * builds a card and appends it to cards_; the card's buttons and its timer lead to remove. Both
 * end by placing all the cards afresh, as does a resize of the host.
 */
#include "app/toasts.h"

#include <QEvent>
#include <QPushButton>
#include <ranges>

#include "app/widgets.h"

namespace reelwatch::app {
namespace {

constexpr int textWidth = 300;
constexpr int margin = 20;
constexpr int gap = 10;
constexpr std::size_t mostAtOnce = 4;

class closeButton final : public drawnButton {
public:
    closeButton() : drawnButton("关闭") { setFixedSize(20, 20); }

private:
    void draw(QPainter& painter, const theme& colours) override {
        drawIcon(painter, glyph::cross, centred(rect(), 14), underMouse() ? colours.text : colours.muted);
    }
};

label* paragraph(const QString& text, textStyle style) {
    // The text is broken into at most 8 lines here, so the label's own wrapping is turned off.
    auto* shown = new label(wrapText(text, style.font(), textWidth, 8).join('\n'), style);
    shown->singleLine()->setFixedWidth(textWidth + 2);
    return shown;
}

}  // namespace

toastStack::toastStack(application& model, QWidget& host) : QObject(&host), model_(model), host_(host) {
    connect(&model, &application::toasted, this, &toastStack::add);
    host.installEventFilter(this);
}

void toastStack::add(const toast& notice) {
    const bool failed = notice.type == toast::kind::error;
    QWidget* sign = iconView(failed ? glyph::warning : glyph::check, 18, failed ? tone::danger : tone::success);
    QBoxLayout* texts = column(6, {paragraph(notice.title, {13, tone::text, QFont::Medium})});
    auto* close = new closeButton;
    QBoxLayout* content = row(10, {sign, texts, close}, {14, 13, 10, 13});
    for (QWidget* corner : {sign, static_cast<QWidget*>(close)}) content->setAlignment(corner, Qt::AlignTop);
    QWidget* card = box(content, "toast");
    const auto dismiss = [this, card] { remove(card); };

    if (!notice.description.isEmpty()) texts->addWidget(paragraph(notice.description, noteStyle));
    if (!notice.logsOf.empty()) {
        auto* viewLogs = new QPushButton("View logs");
        viewLogs->setFixedHeight(28);
        texts->addWidget(viewLogs, 0, Qt::AlignLeft);
        connect(viewLogs, &QPushButton::clicked, card, [this, id = notice.logsOf] { model_.viewStreamerLogs(id); });
        connect(viewLogs, &QPushButton::clicked, card, dismiss);
    }
    connect(close, &QAbstractButton::clicked, card, dismiss);
    // With the card as context, the timer and the clicks lapse once the card is deleted. A second
    // dismissal before that does no harm, as erase then finds nothing.
    QTimer::singleShot(notice.time, card, dismiss);

    card->setParent(&host_);
    // arrange reads the card's width and height, so the size must be settled first.
    card->adjustSize();
    card->show();
    cards_.push_back(card);
    // A fifth card drives out the oldest, and remove does the arranging itself.
    cards_.size() > mostAtOnce ? remove(cards_.front()) : arrange();
}

void toastStack::remove(QWidget* card) {
    std::erase(cards_, card);
    card->hide();
    // The call may come from a click on the card's own button, so the card must outlive the
    // handler.
    card->deleteLater();
    arrange();
}

void toastStack::arrange() {
    int bottom = host_.height() - margin;
    for (QWidget* card : std::views::reverse(cards_)) {
        card->move(host_.width() - margin - card->width(), bottom - card->height());
        // In a host 800 high, a newest card of 60 spans 720 to 780, and the next one up ends at
        // 710.
        bottom -= card->height() + gap;
    }
}

bool toastStack::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Resize) arrange();
    // The host still has to handle the event itself.
    return false;
}

}  // namespace reelwatch::app
