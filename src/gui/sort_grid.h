// The control of a grid part: a table whose row 0 is the fixed title row,
// drawn as the header above the data rows and never selected. A press on a
// column title sorts the data rows by that column and marks the column with
// an arrow just after its title.
#pragma once

#include <QHeaderView>
#include <QTableWidget>
#include <string>

namespace pino {

class TStrSortGrid : public QTableWidget {
 public:
  TStrSortGrid(int rows, int columns, QWidget* parent = nullptr);
  ~TStrSortGrid() override;

  // What a title press does: 0 the first press on a column sorts ascending
  // and a further press on the column sorted last turns the order round,
  // 1 always ascending, 2 always descending, 3 no sorting.
  int sortOps = 0;
  // Pixels between the end of the sorted column's title and its arrow.
  int spacing = 10;

  bool Sorted() const { return sorted_; }
  int SortColumn() const { return sortColumn_; }
  bool Ascending() const { return ascending_; }
  // The column whose title carries the sort arrow, or -1: the column
  // sorted last, when its title was not empty.
  int ArrowColumn() const { return sorted_ && !sortedTitle_.empty() ? sortColumn_ : -1; }

  // A press on the title of the column, as the mouse gives it.
  void TitlePressed(int column);
  // Sorts rows first..last by the column in the current direction.
  void SortRows(int first, int column, int last);

  // The text of a column's title (row 0).
  QString TitleText(int column) const;
  // The widget that shows the title row and takes its presses.
  QWidget* TitleArea() const;
  // Lets `watcher` see the title row's events after the grid has acted on
  // them, as it sees the data rows' events: a press sorts first.
  void WatchTitle(QObject* watcher);

 private:
  class TitleFilter;
  TitleFilter* titleFilter_;
  bool sorted_ = false;
  int sortColumn_ = 0;
  bool ascending_ = true;
  std::string sortedTitle_;
};

}  // namespace pino
