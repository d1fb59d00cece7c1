#include <QLinearGradient>
#include <QScrollArea>
#include <QScrollBar>

#include "app/pages.h"
#include "app/settings_sections.h"

namespace reelwatch::app {
namespace {

/// Lets the content fade into `colour` at each edge beyond which there is more of it.
void drawScrollFades(QPainter& painter, const QScrollBar& bar, const QRect& place, const QColor& colour) {
    const double height = std::min(32, place.height() / 2);
    const auto fade = [&](int hidden, double edge, double inner) {
        if (hidden <= 1) return;
        QLinearGradient gradient(0, edge, 0, inner);
        gradient.setColorAt(0, faded(colour, std::min(1.0, hidden / height)));
        gradient.setColorAt(1, faded(colour, 0));
        painter.fillRect(QRectF(0, std::min(edge, inner), place.width(), height), gradient);
    };
    fade(bar.value(), 0, height);
    fade(bar.maximum() - bar.value(), place.height(), place.height() - height);
}

class fadingArea final : public QScrollArea {
public:
    explicit fadingArea(QWidget* content)
        : fades_(new canvas(
              [this](QPainter& painter, const QRect& place) {
                  drawScrollFades(painter, *verticalScrollBar(), place, currentTheme().background);
              },
              this)) {
        setWidget(content);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, fades_, qOverload<>(&QWidget::update));
    }

private:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        fades_->setGeometry(viewport()->geometry());
    }

    canvas* fades_;
};

class settings final : public panel {
public:
    explicit settings(application& model) : panel(model) {
        auto* sections = new settingsSections(a);
        auto* area = new fadingArea(sections);
        area->setAccessibleName(tr("Settings sections"));
        setLayout(column(22, {header("Settings", "Your account, polling queue, and raw recording workflow.",
                                     {unsavedWarning(), saveButton()}),
                              growing(area)}));

        bind([=, this] {
            if (!std::exchange(a.accountSettingsRequested, false)) return;
            // Later, because a page that has only just appeared has yet to be laid out.
            QTimer::singleShot(0, area, [=] { area->verticalScrollBar()->setValue(sections->accountCard().y() - 18); });
        });
    }

private:
    QWidget* unsavedWarning() {
        auto* text = new label(tr("Unsaved settings"), {12, tone::warning, QFont::Medium});
        QLayout* warning =
            row(6, {iconView(glyph::warning, 16, tone::warning, tr("Unsaved settings warning")), text->singleLine()});
        return shownWhile([this] { return a.form.unsavedSettings(a.store.Config()); }, box(warning));
    }

    QWidget* saveButton() {
        const auto save = [this] {
            setFocus();  // A number that is still being typed takes effect when its field loses the focus.
            a.saveSettings();
        };
        QPushButton* made =
            primaryButton("Save settings", save, [this] { return a.canWork() && !a.setup.installing(); });
        made->setFixedHeight(36);
        return made;
    }
};

}  // namespace

QWidget* settingsPage(application& model) {
    return new settings(model);
}

}  // namespace reelwatch::app
