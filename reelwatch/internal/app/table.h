#pragma once

#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/cell.h"

namespace reelwatch::app {

/// What a table shows and does. Rows and columns are counted from 0.
class tableSource {
public:
    [[nodiscard]] virtual int rowCount() const = 0;
    /// Names a row however the rows move.
    [[nodiscard]] virtual std::string rowKey(int row) const = 0;
    [[nodiscard]] virtual cell cellAt(int row, int column) const = 0;
    virtual void fillMenu(QMenu& menu, int row) = 0;
    /// The row's text button or link was clicked.
    virtual void clicked(int) {}
    /// The row was double-clicked, or Enter was pressed on it.
    virtual void submitted(int) {}

protected:
    ~tableSource() = default;
};

struct tableColumn {
    static constexpr int flexible = 0;

    std::string_view title;  ///< In English.
    int width;
    int spare = 0;  ///< What it gives up to the flexible column in a narrow window.
};

/// A list in columns. Only the rows on screen are ever measured, and only the cells that changed are drawn again.
class table final : public QTableView {
public:
    /// A row grows beyond `rowHeight` if its flexible column wraps.
    table(tableSource& source, const std::vector<tableColumn>& columns, int rowHeight);

    /// Catches up with the source. The scroll offset stays, and the selection stays with its key.
    void refresh();

private:
    class rowModel;
    class cellDelegate;
    using position = std::pair<int, int>;

    void followSelection();
    void refreshCells();
    void fitRow(int row, const cell& content, int column);
    [[nodiscard]] QRect contentRect(const QModelIndex& index) const;
    [[nodiscard]] bool overControl(const QPoint& point) const;
    [[nodiscard]] QMenu& menuFor(int row);

    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    tableSource& source_;
    const std::vector<tableColumn> columns_;
    rowModel* rows_;
    std::optional<std::string> selectedKey_;
    std::optional<std::string> pressedKey_;
    std::map<position, cell> onScreen_;
    bool refreshing_ = false;
    QTimer clocks_;
};

}  // namespace reelwatch::app
