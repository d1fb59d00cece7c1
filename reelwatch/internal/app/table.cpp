/*
 * Implements a table view that pulls its cells from a tableSource and repaints only what looks
 * different. refresh() adapts the row count and moves the selection to its key's new row, then
 * refreshCells() compares the visible cells with those last shown. Cells may ask to be refreshed
 * after a time, and a single timer serves the soonest of them. The refreshing_ flag separates
 * changes made by the table from those made by the user. Mouse and keyboard events are translated
 * into calls on the source.
 */
#include "app/table.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "app/translation.h"
#include "app/widgets.h"

namespace reelwatch::app {
namespace {

// Space kept above and below wrapped text when a row's height is computed.
constexpr int textPadding = 12;
// Below this width in pixels, fixed columns give up their spare part.
constexpr int narrow = 900;

}  // namespace

// count_ is the number of rows the view has been told about. The source may already have more or
// fewer, and they agree again only after resize().
class table::rowModel final : public QAbstractTableModel {
public:
    // Takes its references from the table, so the table must initialise source_ and columns_
    // before it creates this model.
    explicit rowModel(table& view) : QAbstractTableModel(&view), source_(view.source_), columns_(view.columns_) {}

    /// Rows come and go at the end, because a reset would lose the view's place.
    void resize() {
        const int wanted = source_.rowCount();
        // Going from 3 rows to 5 inserts rows 3 and 4, and going back removes them. This says
        // nothing about changed content, which refreshCells() announces.
        if (wanted > count_) {
            beginInsertRows({}, count_, wanted - 1);
            count_ = wanted;
            endInsertRows();
        } else if (wanted < count_) {
            beginRemoveRows({}, wanted, count_ - 1);
            count_ = wanted;
            endRemoveRows();
        }
    }

    // The source can shrink before resize() runs, so an index the view still holds may point past
    // its end. Such an index gives an empty cell.
    [[nodiscard]] cell at(const QModelIndex& index) const {
        return index.isValid() && index.row() < source_.rowCount() ? source_.cellAt(index.row(), index.column())
                                                                   : cell{};
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }

    // Fonts and colours are not answered here because the delegate paints each cell itself.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole) return at(index).text();
        if (role == Qt::AccessibleDescriptionRole) return at(index).description;
        if (role == Qt::ToolTipRole) return plainTooltip(at(index).tooltip);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        return role == Qt::DisplayRole && orientation == Qt::Horizontal ? app::tr(columns_[section].title) : QVariant();
    }

private:
    const tableSource& source_;
    const std::vector<tableColumn>& columns_;
    int count_ = 0;
};

class table::cellDelegate final : public QStyledItemDelegate {
public:
    explicit cellDelegate(table& view) : QStyledItemDelegate(&view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const theme& colours = currentTheme();
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->save();
        painter->setClipRect(option.rect, Qt::IntersectClip);
        painter->fillRect(option.rect, selected ? colours.accent : colours.surface);
        // Moving the top edge down by the height less one leaves a strip one pixel high, the line
        // between rows.
        painter->fillRect(option.rect.adjusted(0, option.rect.height() - 1, 0, 0), faded(colours.border, 0.55));
        view_.rows_->at(index).paint(*painter, view_.contentRect(index),
                                     selected ? app::palette(!colours.dark) : colours);
        painter->restore();
    }

private:
    table& view_;
};

table::table(tableSource& source, const std::vector<tableColumn>& columns, int rowHeight)
    : source_(source), columns_(columns), rows_(new rowModel(*this)) {
    setModel(rows_);
    setItemDelegate(new cellDelegate(*this));
    setShowGrid(false);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setTabKeyNavigation(false);
    // Without tracking, move events arrive only while a button is held, and the cursor could not
    // change over a control.
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(rowHeight);

    QHeaderView& titles = *horizontalHeader();
    titles.setFixedHeight(38);
    titles.setMinimumSectionSize(40);
    titles.setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles.setSectionsClickable(false);
    titles.setHighlightSections(false);
    for (int at = 0; const tableColumn& each : columns) {
        titles.setSectionResizeMode(at++,
                                    each.width == tableColumn::flexible ? QHeaderView::Stretch : QHeaderView::Fixed);
    }

    // Single shot, because refreshCells() works out the next delay each time it runs.
    clocks_.setSingleShot(true);
    clocks_.setTimerType(Qt::PreciseTimer);
    clocks_.callOnTimeout(this, &table::refreshCells);
    // Widths decide how text wraps and so how high rows are. The queued connection runs the
    // refresh after the header has finished resizing, not in the middle of it.
    connect(&titles, &QHeaderView::sectionResized, this, &table::refreshCells, Qt::QueuedConnection);
}

void table::refresh() {
    {
        // While this is set, selection changes do not overwrite selectedKey_. It has to be
        // released before refreshCells() below, which does nothing while the flag is set.
        const QScopedValueRollback busy(refreshing_, true);
        // Setting the current index would otherwise scroll the view to the selected row at a
        // refresh.
        setAutoScroll(false);
        rows_->resize();
        followSelection();
        setAutoScroll(true);
    }
    refreshCells();
}

// Finds the remembered key again and selects its row, for example when it moved from row 1 to row
// 2. If the key is missing the selection is cleared but the key is kept, so a row hidden by a
// filter is selected again when it returns.
void table::followSelection() {
    for (int row = 0; selectedKey_ && row < source_.rowCount(); ++row) {
        if (source_.rowKey(row) != *selectedKey_) continue;
        // Leaves a selection that is already right alone, so that a text field opened in it
        // survives.
        if (row != currentIndex().row() || !selectionModel()->hasSelection()) setCurrentIndex(rows_->index(row, 0));
        return;
    }
    selectionModel()->clear();
}

void table::refreshCells() {
    if (refreshing_ || !isVisible()) return;
    const QScopedValueRollback busy(refreshing_, true);
    std::map<position, cell> visible;
    auto soonest = platform::Duration::max();
    const int count = std::min(rows_->rowCount(), source_.rowCount());
    // rowAt() gives -1 when there is no row at the top, hence the lower bound. Positions are read
    // anew for each row because fitRow() may just have changed a height.
    for (int row = std::max(rowAt(0), 0); row < count && rowViewportPosition(row) < viewport()->height(); ++row) {
        for (int column = 0; column < rows_->columnCount(); ++column) {
            const QModelIndex index = rows_->index(row, column);
            const cell& content = visible[{row, column}] = rows_->at(index);
            soonest = std::min(soonest, content.refreshIn.value_or(soonest));
            fitRow(row, content, column);
            const auto before = onScreen_.find({row, column});
            // Cells that were not on screen before count as changed, as onScreen_ holds only the
            // last visible ones.
            if (before == onScreen_.end() || !before->second.looksLike(content)) emit rows_->dataChanged(index, index);
        }
    }
    onScreen_ = std::move(visible);
    // Rounded up, because waking a fraction of a millisecond early would find the old text still
    // valid.
    if (soonest != platform::Duration::max()) clocks_.start(std::chrono::ceil<std::chrono::milliseconds>(soonest));
}

void table::fitRow(int row, const cell& content, int column) {
    // A cell limited to one line can't wrap, so it has no say in the height.
    if (content.lines.empty() || content.lines.front().most == 1) return;
    const int needed = content.heightFor(contentRect(rows_->index(row, column)).width()) + 2 * textPadding;
    setRowHeight(row, std::max(needed, verticalHeader()->defaultSectionSize()));
}

// Painting, measuring and hit testing share this rectangle, so what is clickable is what is drawn.
// The last pixel row is left to the separator line.
QRect table::contentRect(const QModelIndex& index) const {
    return visualRect(index).adjusted(index.column() == 0 ? 18 : 8, 0, -6, -1);
}

bool table::overControl(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    return rows_->at(index).clickable(contentRect(index)).contains(point);
}

// The menu deletes itself on closing, so the reference is good only until then.
QMenu& table::menuFor(int row) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    source_.fillMenu(*menu, row);
    return *menu;
}

void table::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    // Closes a text field opened by a double click. It comes before the check below so that it
    // also happens when a refresh clears the selection.
    for (const QModelIndex& index : deselected.indexes()) setIndexWidget(index, nullptr);
    if (refreshing_) return;
    selectedKey_ = selected.isEmpty() ? std::nullopt : std::optional(source_.rowKey(selected.front().top()));
}

void table::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Scrolling brings in rows that have not been measured or compared yet.
    refreshCells();
}

void table::resizeEvent(QResizeEvent* event) {
    for (int at = 0; at < rows_->columnCount(); ++at) {
        const tableColumn& each = columns_[at];
        if (each.width != tableColumn::flexible) setColumnWidth(at, each.width - (width() < narrow ? each.spare : 0));
    }
    QTableView::resizeEvent(event);
    refreshCells();
}

void table::contextMenuEvent(QContextMenuEvent* event) {
    const bool byMouse = event->reason() == QContextMenuEvent::Mouse;
    // The menu key has no useful pointer position, so the current cell is used and the menu opens
    // at its centre.
    const QModelIndex index = byMouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid()) return;
    menuFor(index.row()).popup(viewport()->mapToGlobal(byMouse ? event->pos() : visualRect(index).center()));
}

void table::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && currentIndex().isValid()) return source_.submitted(currentIndex().row());
    QTableView::keyPressEvent(event);
}

void table::mouseMoveEvent(QMouseEvent* event) {
    viewport()->setCursor(overControl(event->pos()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // While a control is held down, the base class must not turn the movement into a selection.
    if (!pressedKey_) QTableView::mouseMoveEvent(event);
}

void table::mousePressEvent(QMouseEvent* event) {
    pressedKey_.reset();
    if (event->button() != Qt::LeftButton || !overControl(event->pos())) return QTableView::mousePressEvent(event);
    // Remembers the key and not the row number, as a refresh may reorder rows before the release.
    // The base class is skipped, so pressing a control does not select its row.
    pressedKey_ = source_.rowKey(indexAt(event->pos()).row());
}

void table::mouseReleaseEvent(QMouseEvent* event) {
    const auto pressed = std::exchange(pressedKey_, std::nullopt);
    if (!pressed) return QTableView::mouseReleaseEvent(event);
    // The rows may have moved under the pointer meanwhile.
    const QModelIndex index = indexAt(event->pos());
    if (!overControl(event->pos()) || source_.rowKey(index.row()) != *pressed) return;

    const cell content = rows_->at(index);
    if (content.button != cell::control::menuButton) return source_.clicked(index.row());
    QMenu& menu = menuFor(index.row());
    const QPoint corner = content.clickable(contentRect(index)).bottomRight();
    // Aligns the menu's right edge with the control's. A QRect's right edge is its last pixel,
    // hence the 1: with the edge at 200 and a width of 150 the menu starts at 51 and ends at 200.
    // It opens 4 below the control.
    menu.popup(viewport()->mapToGlobal(corner + QPoint(1 - menu.sizeHint().width(), 4)));
}

void table::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (event->button() != Qt::LeftButton || !index.isValid() || overControl(event->pos())) return;
    const cell content = rows_->at(index);
    // A double click submits the row, as Enter does, unless the cell's text can be selected.
    if (!content.selectable) return source_.submitted(index.row());

    // A field in which to select a part of the text. It goes when the row's selection does.
    auto* field = new QPlainTextEdit(content.text());
    field->setReadOnly(true);
    field->setFont(content.lines.front().style.font());
    field->setContextMenuPolicy(Qt::NoContextMenu);
    setIndexWidget(index, field);
    field->setFocus();
}

}  // namespace reelwatch::app
