#include "common/ObjectPool.h"
#include "common/VelmTypes.h"

#include <gtest/gtest.h>

#include <vector>

TEST(VelmTypes, TextFormsTable) {
  struct Case {
    DB_ID id;
    const char* text;
  } cases[] = {
      {{0, -1}, "-1"},
      {{1, 5}, "21474836481"},
      {{0, 0}, "0"},
      {{0, -2}, "-8589934592"},
      {{4294967295u, -124}, "-528280977409"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DB_IDToStr(c.id), QString::fromLatin1(c.text));
    EXPECT_TRUE(IsEqual(StrToDB_ID(QString::fromLatin1(c.text)), c.id)) << c.text;
  }
  EXPECT_TRUE(IsNull(StrToDB_ID(QStringLiteral("abc"))));
  EXPECT_TRUE(IsNull(StrToDB_ID(DB_IDToStr({4294967295u, -1}))));  // its 64-bit form is -1
}

TEST(VelmTypes, OrderTable) {
  struct Case {
    DB_ID a, b;
    int expected;
  } cases[] = {
      {{2, 1}, {1, 2}, -1}, {{1, 7}, {2, 7}, -1}, {{0, 3}, {4294967295u, 3}, -1},
      {{5, 5}, {5, 5}, 0},  {{0, -1}, {0, 0}, -1}, {{9, 0}, {0, -5}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DB_IDCmp(c.a, c.b), c.expected);
    EXPECT_EQ(DB_IDCmp(c.b, c.a), -c.expected);
  }
  DB_ID id{3, 3};
  SetNull(id);
  EXPECT_TRUE(IsNull(id));
}

TEST(VelmTypes, IdList) {
  TDB_IDList list;
  list.AddDB_ID({1, 9});
  list.AddDB_ID({2, 1});
  list.AddDB_ID({1, 1});
  EXPECT_TRUE(IsNull(list.GetDB_IDItem(3)));
  EXPECT_TRUE(IsNull(list.GetDB_IDItem(-1)));
  try {
    list.SetDB_IDItem(3, {1, 1});
    FAIL() << "expected EDB_IDListError";
  } catch (const EDB_IDListError& e) {
    EXPECT_STREQ(e.what(), "List Index is out of bounds");
  }
  list.SortList();
  EXPECT_TRUE(IsEqual(list[0], {1, 1}));
  EXPECT_TRUE(IsEqual(list[1], {2, 1}));
  EXPECT_TRUE(IsEqual(list[2], {1, 9}));
  TDB_IDList copy;
  copy.AddDB_ID({7, 7});
  EXPECT_EQ(&list.Clone(copy), &copy);
  EXPECT_EQ(copy.Count(), 3);
  EXPECT_TRUE(IsEqual(copy[2], {1, 9}));
}

namespace {
struct Small10 : TGenericPooledObject<Small10> {
  char data[10];
};
struct Other12 : TGenericPooledObject<Other12> {
  char data[12];
};
struct Own12 : TGenericPooledObject<Own12> {
  static bool UseSeparatePool() { return true; }
  static quint32 MinInstancesPerChunk() { return 1000; }
  char data[12];
};
}  // namespace

TEST(ObjectPool, SizesTable) {
  EXPECT_EQ(TObjectPool::RoundInstanceSize(10), 12u);
  EXPECT_EQ(TObjectPool::RoundInstanceSize(4), 4u);
  EXPECT_EQ(TObjectPool::RoundInstanceSize(0), 4u);
  TObjectPool p(12, 1);
  EXPECT_EQ(p.ChunkSize(), 4096u);
  EXPECT_EQ(p.InstancesPerChunk(), 340u);
  TObjectPool big(12, 1000);
  EXPECT_EQ(big.ChunkSize(), 12288u);
  EXPECT_EQ(big.InstancesPerChunk(), (12288u - 12) / 12);
}

TEST(ObjectPool, ChunksGrowAndShrinkButTheOldestStays) {
  TObjectPool p(12, 1);
  std::vector<void*> blocks;
  for (int i = 0; i < 341; ++i) blocks.push_back(p.GetMem());
  EXPECT_EQ(p.ChunkCount(), 2);
  p.FreeMem(blocks.back());  // the only block of the newer chunk
  blocks.pop_back();
  EXPECT_EQ(p.ChunkCount(), 1);
  for (void* b : blocks) p.FreeMem(b);
  EXPECT_EQ(p.ChunkCount(), 1);
  int local = 0;
  p.FreeMem(&local);  // not from the pool: ignored
  void* again = p.GetMem();
  EXPECT_EQ(p.ChunkCount(), 1);
  p.FreeMem(again);
}

TEST(ObjectPool, SharedAndSeparatePools) {
  EXPECT_EQ(Small10::Pool(sizeof(Small10)), Other12::Pool(sizeof(Other12)));
  EXPECT_NE(Own12::Pool(sizeof(Own12)), Other12::Pool(sizeof(Other12)));
  EXPECT_EQ(Own12::Pool(sizeof(Own12))->ChunkSize(), 12288u);
  auto* a = new Small10;
  auto* b = new Own12;
  a->data[9] = 1;
  b->data[11] = 2;
  EXPECT_EQ(sizeof(TDB_IDContainer), 8u);
  auto* c = new TDB_IDContainer({4, 2});
  EXPECT_EQ(c->ID.dbID, 2);
  delete c;
  delete a;
  delete b;
}
