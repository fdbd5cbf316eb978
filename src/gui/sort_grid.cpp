#include "gui/sort_grid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <algorithm>
#include <vector>

#include "gui/model/grid_sort.h"
#include "platform/qt/qt_text.h"

namespace pino {

namespace {

// The sort arrow: a solid triangle kArrowWidth wide at its flat side and
// kArrowHeight high, pointing up for an ascending sort, down for descending.
constexpr int kArrowWidth = 9;
constexpr int kArrowHeight = 5;

void DrawSortArrow(QPainter& painter, int x, int y, bool up, const QColor& colour) {
  for (int row = 0; row < kArrowHeight; ++row) {
    const int half = up ? row : kArrowHeight - 1 - row;
    painter.fillRect(x + kArrowWidth / 2 - half, y + row, 2 * half + 1, 1, colour);
  }
}

// The horizontal header, drawn from row 0 of the grid in place of Qt's
// numbered captions.
class TTitleRow : public QHeaderView {
 public:
  explicit TTitleRow(TStrSortGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {
    // Not clickable: a press neither selects the column nor sorts the
    // model; the grid does its own sorting.
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    if (!rect.isValid()) return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.text = grid_->TitleText(logicalIndex);
    opt.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const int visual = visualIndex(logicalIndex);
    if (count() == 1) opt.position = QStyleOptionHeader::OnlyOneSection;
    else if (visual == 0) opt.position = QStyleOptionHeader::Beginning;
    else if (visual == count() - 1) opt.position = QStyleOptionHeader::End;
    else opt.position = QStyleOptionHeader::Middle;
    painter->save();
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();
    // The arrow follows the title at the grid's spacing rather than sitting
    // at the cell's far edge, where the style would put its indicator: in a
    // wide column it stays beside the title it belongs to.
    if (grid_->ArrowColumn() == logicalIndex) {
      const int x = rect.left() + 1 + fontMetrics().horizontalAdvance(opt.text) + grid_->spacing;
      const int y = rect.top() + (rect.height() - kArrowHeight) / 2;
      DrawSortArrow(*painter, x, y, grid_->Ascending(), palette().color(QPalette::ButtonText));
    }
  }

  QSize sectionSizeFromContents(int logicalIndex) const override {
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.section = logicalIndex;
    opt.text = grid_->TitleText(logicalIndex);
    if (opt.text.isEmpty()) opt.text = QStringLiteral("Ag");
    QSize size = style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
    // Room for the arrow after the title.
    const int withArrow = 1 + fontMetrics().horizontalAdvance(opt.text) + grid_->spacing + kArrowWidth + 2;
    size.setWidth(std::max(size.width(), withArrow));
    size.setHeight(std::max(size.height(), kArrowHeight + 4));
    return size;
  }

 private:
  TStrSortGrid* grid_;
};

}  // namespace

// Sees a press on the title row before anything else watching it does.
class TStrSortGrid::TitleFilter : public QObject {
 public:
  explicit TitleFilter(TStrSortGrid* grid) : QObject(grid), grid_(grid) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      const int column = grid_->horizontalHeader()->logicalIndexAt(at.x());
      if (column >= 0) grid_->TitlePressed(column);
    }
    return false;
  }

 private:
  TStrSortGrid* grid_;
};

TStrSortGrid::TStrSortGrid(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent) {
  setHorizontalHeader(new TTitleRow(this));
  verticalHeader()->hide();
  titleFilter_ = new TitleFilter(this);
  TitleArea()->installEventFilter(titleFilter_);
  // Row 0 shows in the header only; it is hidden again whenever rows come
  // back after the grid was emptied.
  auto hideTitleRow = [this] {
    if (rowCount() > 0) setRowHidden(0, true);
    horizontalHeader()->viewport()->update();
  };
  hideTitleRow();
  connect(model(), &QAbstractItemModel::rowsInserted, this, hideTitleRow);
  connect(model(), &QAbstractItemModel::modelReset, this, hideTitleRow);
  connect(model(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from) {
    if (from.row() == 0) horizontalHeader()->viewport()->update();
  });
}

// The model outlives this part of the object: the table widget's own
// destructor clears it, and the title-row handlers must not run on a grid
// that is already half gone.
TStrSortGrid::~TStrSortGrid() { disconnect(model(), nullptr, this, nullptr); }

QString TStrSortGrid::TitleText(int column) const {
  const QTableWidgetItem* title = rowCount() > 0 ? item(0, column) : nullptr;
  return title ? title->text() : QString();
}

QWidget* TStrSortGrid::TitleArea() const { return horizontalHeader()->viewport(); }

void TStrSortGrid::WatchTitle(QObject* watcher) {
  TitleArea()->installEventFilter(watcher);
  // The filter installed last sees an event first.
  TitleArea()->removeEventFilter(titleFilter_);
  TitleArea()->installEventFilter(titleFilter_);
}

void TStrSortGrid::TitlePressed(int column) {
  if (sortOps == 3 || column < 0 || column >= columnCount()) return;
  switch (sortOps) {
    case 1: ascending_ = true; break;
    case 2: ascending_ = false; break;
    // The first press on a column sorts ascending; the next turns it round.
    default: ascending_ = sorted_ && sortColumn_ == column ? !ascending_ : true; break;
  }
  sorted_ = true;
  sortColumn_ = column;
  sortedTitle_ = platform::FromQString(TitleText(column));
  // The data rows: the last row too, unless it is the wholly empty row the
  // table loader leaves after the data.
  int last = rowCount() - 1;
  bool emptyLast = last >= 1;
  for (int c = 0; c < columnCount() && emptyLast; ++c)
    if (const QTableWidgetItem* cell = item(last, c); cell && !cell->text().isEmpty()) emptyLast = false;
  if (emptyLast) --last;
  SortRows(1, column, last);
  horizontalHeader()->viewport()->update();
}

void TStrSortGrid::SortRows(int first, int column, int last) {
  if (first < 0 || last >= rowCount() || first >= last || column < 0 || column >= columnCount()) return;
  std::vector<std::string> keys;
  std::vector<std::vector<QTableWidgetItem*>> rows;
  for (int r = first; r <= last; ++r) {
    const QTableWidgetItem* cell = item(r, column);
    keys.push_back(GridSortKey(cell ? platform::FromQString(cell->text()) : std::string()));
    std::vector<QTableWidgetItem*> row;
    for (int c = 0; c < columnCount(); ++c) row.push_back(takeItem(r, c));
    rows.push_back(std::move(row));
  }
  const std::vector<size_t> order = GridSortOrder(keys, ascending_);
  for (int r = first; r <= last; ++r) {
    std::vector<QTableWidgetItem*>& row = rows[order[static_cast<size_t>(r - first)]];
    for (int c = 0; c < columnCount(); ++c) setItem(r, c, row[static_cast<size_t>(c)]);
  }
}

}  // namespace pino
