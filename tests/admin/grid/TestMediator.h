// Table-driven mediator for the tree grid tests: rows are nodes of a small tree the test builds.
#pragma once

#include "VedavoGrid.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gridtest {

using namespace VelmGrid;

// The values double as column positions: the fixture gives column i the tag i, so this order must
// match its caption and persistent tag arrays.
enum Tag { kName = 0, kNum = 1, kFlag = 2 };

// The child pointers do not own anything; the mediator's storage does.
struct Node {
  QString name;
  int num = 0;
  bool flag = false;
  bool expanded = false;
  bool mayHaveChildren = false;
  std::vector<Node*> children;
};

class TestMediator : public TVedavoGridMediator {
 public:
  // Owns every node. Because each is allocated separately, its address stays the same while the
  // vector grows, which the pointers in roots, in children and in the grid's row data depend on.
  std::vector<std::unique_ptr<Node>> storage;
  std::vector<Node*> roots;
  // Holds cell writes and editing notices in call order, for tests to compare.
  std::vector<std::string> trace;
  int rootCountCalls = 0;

  // A null parent adds a root. Names may repeat, and the grid is not told about the new node.
  Node* Add(Node* parent, const QString& name, int num = 0, bool flag = false) {
    storage.push_back(std::make_unique<Node>());
    Node* n = storage.back().get();
    n->name = name;
    n->num = num;
    n->flag = flag;
    (parent ? parent->children : roots).push_back(n);
    return n;
  }
  void Fill(Node* info, TVedavoGridRowInfo& ri) {
    ri.Data = info;
    // Existing children win over mayHaveChildren, which therefore matters only for a node whose
    // list is empty.
    ri.HasChildren = !info->children.empty() ? THasChildren::chYes
                     : info->mayHaveChildren ? THasChildren::chMayBe
                                             : THasChildren::chNo;
    ri.Expanded = info->expanded;
  }
  int GetRootChildrenCount(TVedavoGrid*) override {
    ++rootCountCalls;
    return static_cast<int>(roots.size());
  }
  // The index is not checked here; it has to stay below the count returned above.
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& ri) override { Fill(roots[i], ri); }
  int GetNodeChildrenCount(TVedavoGrid*, TRowData node) override {
    return static_cast<int>(static_cast<Node*>(node)->children.size());
  }
  void GetNodeChild(TVedavoGrid*, TRowData node, int i, TVedavoGridRowInfo& ri) override {
    Fill(static_cast<Node*>(node)->children[i], ri);
  }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    auto* n = static_cast<Node*>(row);
    switch (tag) {
      case kName: return n->name;
      case kNum: return n->num;
      case kFlag: return n->flag;
      default: return QString();
    }
  }
  void SetCellValue(TVedavoGrid*, int tag, TRowData row, const QVariant& v) override {
    auto* n = static_cast<Node*>(row);
    // Recorded before the assignment, so a rename is traced under the old name: writing "bravo"
    // over "beta" gives "Set 0 beta=bravo".
    trace.push_back("Set " + std::to_string(tag) + " " + n->name.toStdString() + "=" + v.toString().toStdString());
    if (tag == kName) n->name = v.toString();
    // QVariant converts the text, so "20" is stored as 20; text that is no number becomes 0.
    if (tag == kNum) n->num = v.toInt();
    if (tag == kFlag) n->flag = v.toBool();
  }
  void DoEditing(TVedavoGrid*, int tag, TRowData row) override {
    trace.push_back("DoEditing " + std::to_string(tag) + " " + static_cast<Node*>(row)->name.toStdString());
  }
};

// A form with a tree grid of three columns (name, num, flag).
struct GridFixture : public ::testing::Test {
  std::unique_ptr<QWidget> form;
  TVedavoGrid* grid = nullptr;
  TestMediator med;

  void SetUp() override {
    GridPixelsPerInch::Set(96);
    form = std::make_unique<QWidget>();
    form->resize(420, 320);
    grid = new TVedavoGrid(form.get());
    grid->setObjectName("Grid");
    grid->setGeometry(0, 0, 400, 300);
    const char* captions[] = {"Name", "Number", "Flag"};
    const char* ptags[] = {"name", "num", "flag"};
    // One index gives the column its tag, caption and persistent tag: 1 stands for kNum, "Number"
    // and "num".
    for (int i = 0; i < 3; ++i) {
      auto* c = new TVedavoGridColumn(form.get());
      c->SetGrid(grid);
      c->SetTag(i);
      c->SetHeaderCaption(captions[i]);
      c->PersistentTag = ptags[i];
      c->SetWidth(100);
    }
  }
  void Show() {
    form->show();
    // A failed ASSERT leaves only this function; the calling test or SetUp goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    grid->setFocus();
    // Lets pending activation, focus and paint events run before the test acts on the grid.
    QApplication::processEvents();
  }
  // Names of the shown rows in display order.
  std::vector<std::string> Shown() const {
    std::vector<std::string> r;
    for (int i = 0; i < grid->DataRowCount(); ++i)
      r.push_back(static_cast<Node*>(grid->GetRowData(i))->name.toStdString());
    return r;
  }
  // An empty string means that there is no current row.
  std::string CurrentName() const {
    auto* n = static_cast<Node*>(grid->CurrentRowData());
    return n ? n->name.toStdString() : "";
  }
  std::vector<std::string> SelectedNames() const {
    std::vector<TRowData> d;
    grid->GetSelectedRowsData(&d);
    std::vector<std::string> r;
    for (auto* p : d) r.push_back(static_cast<Node*>(p)->name.toStdString());
    return r;
  }
};

using Names = std::vector<std::string>;

}  // namespace gridtest
