#pragma once

#include "app/panel.h"
#include "app/table.h"

namespace reelwatch::app {

/// A page around one table, whose rows are a filtered list of the model's.
template <class T, class Filter>
class tablePage : public panel, protected tableSource {
protected:
    tablePage(application& model, typename tableCache<T, Filter>::Build build, const std::vector<tableColumn>& columns,
              int rowHeight)
        : panel(model), rows(build), list(new table(*this, columns, rowHeight)) {
        bind([this] {
            refreshRows();
            list->refresh();
        });
    }

    virtual void refreshRows() = 0;

    /// The table, or while it has no rows `title` over `hint`.
    part tableOr(label* title, label* hint) {
        QWidget* nothing =
            box(column(12, {{}, title->aligned(Qt::AlignCenter), hint->aligned(Qt::AlignCenter), {}}, {24, 0, 24, 0}));
        return growing(column(0, {growing(shownWhile([this] { return rows.size() > 0; }, list)),
                                  growing(shownWhile([this] { return rows.size() == 0; }, nothing))}));
    }

    /// Lays the page out: the header over a card, which ends in the footer.
    void compose(QLayout* top, std::initializer_list<part> content, std::initializer_list<part> footer) {
        QLayout* card =
            column(0, {growing(column(0, content)), divider(), row(12, footer, {18, 14, 18, 14})}, {1, 1, 1, 1});
        setLayout(column(22, {top, growing(box(card, "card"))}));
    }

    tableCache<T, Filter> rows;
    table* const list;

private:
    [[nodiscard]] int rowCount() const final { return rows.size(); }
    void hideEvent(QHideEvent*) final { rows.invalidate(); }
};

}  // namespace reelwatch::app
