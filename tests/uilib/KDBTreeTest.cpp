// The settings tree: its text form, the item rules and the exported handles.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Object_Manager.h"
#include "uilib/kdbtree/KDB_DataTree.h"
#include "uilib/kdbtree/KDB_Exports.h"
#include "AssertReports.h"

namespace {

class ObjectManagerEnv : public testing::Environment {
  std::unique_ptr<ESL_Object_Manager_Scope> om_;
  void SetUp() override { om_ = std::make_unique<ESL_Object_Manager_Scope>(); }
  void TearDown() override { om_.reset(); }
};
const auto* const env = testing::AddGlobalTestEnvironment(new ObjectManagerEnv);

// Loads `text` (empty: no parse, as the export does); nullopt-like empty string on failure.
struct Loaded {
  bool ok = false;
  std::string written;
};

Loaded load(const std::string& text) {
  KDB_DataTree tree;
  Loaded r;
  r.ok = text.empty() || KDB_LoadFromString(&tree, text.c_str());
  if (r.ok) tree.ToString(r.written);
  return r;
}

std::string to_string(KDB_TreeHandle tree) {
  std::string out = "<not called>";
  KDB_DataTree_ToString(tree, &out, [](void* ctx, const char* text) {
    *static_cast<std::string*>(ctx) = text;
  });
  return out;
}

// ---- text format ----

struct FormatCase {
  const char* name;
  std::string text;
  bool loads;
  std::string written;  // checked when the text loads
};

class KdbFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(KdbFormat, LoadsAndWrites) {
  const FormatCase& c = GetParam();
  const Loaded r = load(c.text);
  EXPECT_EQ(r.ok, c.loads);
  if (c.loads) {
    EXPECT_EQ(r.written, c.written);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KdbFormat,
    testing::Values(
        FormatCase{"Empty", "", true, ""},
        FormatCase{"BlanksOnly", "  \n\t ", false, ""},
        FormatCase{"CommentOnly", "// nothing\n", false, ""},
        FormatCase{"Simple", "a = 1", true, "  a = 1\n\n"},
        FormatCase{"SectionLayout", "a = 1, b = { c = \"x y\" }", true,
                   "  a = 1,\n  b = {\n    c = \"x y\"\n  }\n\n"},
        FormatCase{"StopsWithoutComma", "a = 1 b = 2", true, "  a = 1\n\n"},
        FormatCase{"DotEndsAtom", "v = 1.5", true, "  v = 1\n\n"},
        FormatCase{"TrailingComma", "a = 1,", false, ""},
        FormatCase{"EmptySection", "a = {}", false, ""},
        FormatCase{"EmptyArray", "a[0] = {}", true, "  a[0] = {\n  }\n\n"},
        FormatCase{"ArraySizeKept", "a[5] = { 1, 2 }", true, "  a[5] = {\n    1,\n    2\n  }\n\n"},
        FormatCase{"HexEscape", "a = \"x\\41y\"", true, "  a = xAy\n\n"},
        FormatCase{"HighByteQuoted", "a = \"\xE9\"", true, "  a = \"\\E9\"\n\n"},
        FormatCase{"EmptyValue", "a = \"\"", true, "  a = \"\"\n\n"},
        FormatCase{"EscapedQuoteAndBackslash", "a = \"q\\\"b\\\\\"", true, "  a = \"q\\\"b\\\\\"\n\n"},
        FormatCase{"LineComment", "a = 1, // note\nb = 2", true, "  a = 1,\n  b = 2\n\n"},
        FormatCase{"BlockComment", "a = /* note */ 1, b = 2", true, "  a = 1,\n  b = 2\n\n"},
        FormatCase{"UnclosedCommentInValue", "a = /* note", false, ""},
        FormatCase{"UnclosedCommentAfterLast", "a = 1 /* note", true, "  a = 1\n\n"},
        FormatCase{"SourceRefused", "#source other\na = 1", false, ""},
        FormatCase{"HashDropped", "#define = 1", true, "  define = 1\n\n"},
        FormatCase{"OptionalDropped", "opt a = 1", true, "  a = 1\n\n"},
        FormatCase{"QuotedNameBare", "\"a b\" = 1", true, "  a b = 1\n\n"},
        FormatCase{"ContinuedString", "a = \"x\\\ny\"", true, "  a = \"x\\0Ay\"\n\n"},
        FormatCase{"BrokenString", "a = \"x\ny\"", false, ""},
        FormatCase{"SectionElements", "a[2] = { { b = 1 }, 2 }", true,
                   "  a[2] = {\n    {\n      b = 1\n    },\n    2\n  }\n\n"},
        FormatCase{"MissingEquals", "a 1", false, ""},
        FormatCase{"ByteBeyondAscii", "a = \xE9", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KdbFormat, WrittenTextReadsBackIntoTheSameTree) {
  const std::string text = "a = 1, b = { c = \"x y\", d[3] = { 1, \"\\E9\", { e = f } } }, g = \"\"";
  const Loaded first = load(text);
  ASSERT_TRUE(first.ok);
  const Loaded second = load(first.written);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.written, first.written);
}

// Every text the exports write reads back: long values on one line, line breaks written as
// three characters each; a value too long to read back is refused by its setter, and a tree whose
// text would pass the bound is not written.
TEST(KdbFormat, LongValuesSetThroughTheExportsReadBack) {
  const std::string values[] = {std::string(70'000, 'x'), std::string(30'000, '\n')};
  for (const std::string& v : values) {
    KDB_TreeHandle tree = KDB_DataTree_Create("a = 1");
    ASSERT_NE(tree, nullptr);
    KDB_ItemHandle a = KDB_DataValue_FindSubItemByName(KDB_DataTree_GetRoot(tree), "a", false);
    KDB_DataValue_SetString(a, v.c_str());
    const std::string written = to_string(tree);
    ASSERT_NE(written, "<not called>");
    KDB_TreeHandle again = KDB_DataTree_Create(written.c_str());
    ASSERT_NE(again, nullptr) << written.size();
    EXPECT_EQ(KDB_DataValue_GetString(KDB_DataValue_FindSubItemByName(KDB_DataTree_GetRoot(again), "a", true)), v);
    KDB_DataTree_Destroy(again);
    KDB_DataTree_Destroy(tree);
  }
  KDB_DataTree tree;
  ASSERT_TRUE(KDB_LoadFromString(&tree, "a = 1, b = 2"));
  KDB_DataValue* a = tree.GetByPath("a");
  EXPECT_THROW(a->SetString(std::string(KDB_MAX_TEXT / 3, '\n')), KDB_TreeError);
  EXPECT_EQ(a->Value(), "1");
  a->SetString(std::string(KDB_MAX_TEXT / 4, '\n'));
  tree.GetByPath("b")->SetString(std::string(KDB_MAX_TEXT / 4, '\n'));
  std::string out = "x";
  EXPECT_FALSE(tree.ToString(out));
  EXPECT_TRUE(out.empty());
}

// The setter's bound is the written form's own length: a value whose smallest text ("  a = v\n\n")
// reaches the loaders' bound is set, written and read back whole; one character more (one more
// written character, whatever the value's kind) is refused, reported, and changes nothing.
TEST(KdbFormat, ValuesUpToTheWrittenBoundReadBackThroughTheExports) {
  const std::size_t room = KDB_MAX_TEXT - 8;  // beyond "  a = " and "\n\n"
  struct Case {
    const char* name;
    char fill;
    std::size_t written_each;  // characters the writer takes for one
    std::size_t written_extra;  // the quotes
  } cases[] = {
      {"plain", 'x', 1, 0},        // one atom: written as it stands
      {"spaces", ' ', 1, 2},       // quoted
      {"quotes", '"', 2, 2},       // escaped with a backslash
      {"line breaks", '\n', 3, 2},  // escaped in hex
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t fits = (room - c.written_extra) / c.written_each;
    ASSERT_EQ(fits * c.written_each + c.written_extra, room);  // the last one that fits fills the text
    KDB_TreeHandle tree = KDB_DataTree_Create("a = 1");
    ASSERT_NE(tree, nullptr);
    KDB_ItemHandle a = KDB_DataValue_FindSubItemByName(KDB_DataTree_GetRoot(tree), "a", false);

    testing::internal::CaptureStdout();
    KDB_DataValue_SetString(a, std::string(fits + 1, c.fill).c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error Can not set a string value\n");
    EXPECT_STREQ(KDB_DataValue_GetString(a), "1");

    const std::string value(fits, c.fill);
    testing::internal::CaptureStdout();
    KDB_DataValue_SetString(a, value.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string written = to_string(tree);
    EXPECT_EQ(written.size(), KDB_MAX_TEXT);
    KDB_TreeHandle again = KDB_DataTree_Create(written.c_str());
    ASSERT_NE(again, nullptr);
    const char* read = KDB_DataValue_GetString(KDB_DataValue_FindSubItemByName(KDB_DataTree_GetRoot(again), "a", true));
    EXPECT_TRUE(read && read == value);
    KDB_DataTree_Destroy(again);
    KDB_DataTree_Destroy(tree);
  }
}

TEST(KdbFormat, BoundsRefuseDeepNestingLongLinesAndHugeTexts) {
  std::string deep;
  for (int i = 0; i < KDB_MAX_DEPTH + 5; ++i) deep += "a = {";
  deep += "b = 1";
  for (int i = 0; i < KDB_MAX_DEPTH + 5; ++i) deep += "}";
  EXPECT_FALSE(load(deep).ok);

  std::string nested_ok;
  for (int i = 0; i < 10; ++i) nested_ok += "a = {";
  nested_ok += "b = 1";
  for (int i = 0; i < 10; ++i) nested_ok += "}";
  EXPECT_TRUE(load(nested_ok).ok);

  EXPECT_TRUE(load("a = \"" + std::string(70'000, 'x') + "\"").ok);  // a long line within the text bound
  EXPECT_FALSE(load("a = " + std::string(KDB_MAX_TEXT + 1, 'x')).ok);

  std::string sources;
  for (int i = 0; i < 5000; ++i) sources += "#source";
  EXPECT_FALSE(load(sources + " a = 1").ok);
}

TEST(KdbFormat, FileLoaderFollowsIncludesAgainstTheBaseFolder) {
  const auto dir = std::filesystem::temp_directory_path() / ("kdb_files_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "main.cfg") << "a = 1,\n#source \"inc.cfg\" rest of line\nc = 3\n";
  std::ofstream(dir / "inc.cfg") << "b = 2,\n";
  std::ofstream(dir / "self.cfg") << "#source \"self.cfg\"\na = 1\n";
  KDB_DataTree tree;
  ASSERT_TRUE(KDB_LoadFromFile(&tree, dir.c_str(), "main.cfg"));
  std::string out;
  tree.ToString(out);
  EXPECT_EQ(out, "  a = 1,\n  b = 2,\n  c = 3\n\n");

  KDB_DataTree missing;
  EXPECT_FALSE(KDB_LoadFromFile(&missing, dir.c_str(), "absent.cfg"));
  KDB_DataTree loop;
  EXPECT_FALSE(KDB_LoadFromFile(&loop, dir.c_str(), "self.cfg"));
  std::filesystem::remove_all(dir);
}

// ---- item rules ----

TEST(KdbItems, IndexLookupAppendsElementsAndSetsTheSize) {
  KDB_DataTree tree;
  KDB_DataValue* a = tree.GetRoot()->FindSubItemByName("a", false, false);
  KDB_DataValue* e3 = a->FindSubItemByIndex(3, false);
  EXPECT_TRUE(a->IsArray());
  EXPECT_EQ(a->SubItemCount(), 4u);
  EXPECT_EQ(a->ArraySize(), 4u);
  EXPECT_TRUE(e3->IsArrayItem());

  KDB_DataTree parsed;
  ASSERT_TRUE(KDB_LoadFromString(&parsed, "b[7] = { 1, 2, 3 }"));
  KDB_DataValue* b = parsed.GetRoot()->FindSubItemByName("b", true, false);
  EXPECT_EQ(b->FindSubItemByIndex(1, false)->Value(), "2");
  EXPECT_EQ(b->ArraySize(), 7u);
  EXPECT_THROW(b->FindSubItemByIndex(KDB_MAX_ELEMENTS, false), KDB_TreeError);
  EXPECT_EQ(b->SubItemCount(), 3u);
}

TEST(KdbItems, NameLookupCreatesUnlessToldNot) {
  KDB_DataTree tree;
  KDB_DataValue* root = tree.GetRoot();
  EXPECT_EQ(root->FindSubItemByName("x", true, false), nullptr);
  EXPECT_FALSE(root->HasSubItems());
  KDB_DataValue* x = root->FindSubItemByName("x", false, false);
  EXPECT_EQ(root->FindSubItemByName("x", true, false), x);
}

TEST(KdbItems, DuplicateNamesFindAndRemoveTheFirst) {
  KDB_DataTree tree;
  ASSERT_TRUE(KDB_LoadFromString(&tree, "a = 1, a = 2"));
  KDB_DataValue* root = tree.GetRoot();
  EXPECT_EQ(root->FindSubItemByName("a", true, false)->Value(), "1");
  root->RemoveSubItem("a");
  EXPECT_EQ(root->FindSubItemByName("a", true, false)->Value(), "2");
  EXPECT_EQ(root->SubItemCount(), 1u);
}

TEST(KdbItems, SettersRefuseArraysAndSectionsAndChangeNothing) {
  KDB_DataTree tree;
  ASSERT_TRUE(KDB_LoadFromString(&tree, "s = { x = 1 }, a[1] = { 1 }"));
  KDB_DataValue* s = tree.GetRoot()->FindSubItemByName("s", true, false);
  KDB_DataValue* a = tree.GetRoot()->FindSubItemByName("a", true, false);
  struct Case {
    void (*set)(KDB_DataValue*);
    const char* message;
  } cases[] = {
      {[](KDB_DataValue* v) { v->SetString("t"); }, "Can not set a string value"},
      {[](KDB_DataValue* v) { v->SetInt(1); }, "Can not set an integer value"},
      {[](KDB_DataValue* v) { v->SetUInt(1); }, "Can not set an unsigned value"},
      {[](KDB_DataValue* v) { v->SetBool(true); }, "Can not set a Boolean value"},
  };
  std::string before;
  tree.ToString(before);
  for (const Case& c : cases) {
    for (KDB_DataValue* target : {s, a}) {
      try {
        c.set(target);
        ADD_FAILURE() << "no error for " << c.message;
      } catch (const KDB_TreeError& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
  }
  std::string after;
  tree.ToString(after);
  EXPECT_EQ(after, before);
  KDB_DataValue* fresh = tree.GetRoot()->FindSubItemByName("n", false, false);
  fresh->SetString("v");
  EXPECT_EQ(fresh->GetKind(), KDB_DataValue::kValue);
}

TEST(KdbItems, ValueItemKeepsAddedSubItemButWritesAsSection) {
  KDB_DataTree tree;
  ASSERT_TRUE(KDB_LoadFromString(&tree, "a = text"));
  KDB_DataValue* a = tree.GetRoot()->FindSubItemByName("a", true, false);
  a->FindSubItemByName("b", false, false)->SetString("1");
  EXPECT_EQ(a->GetKind(), KDB_DataValue::kValue);
  std::string out;
  tree.ToString(out);
  EXPECT_EQ(out, "  a = {\n    b = 1\n  }\n\n");
}

TEST(KdbItems, Conversions) {
  struct Case {
    const char* text;
    std::int32_t i;
    bool b;
  } cases[] = {{"0x10", 16, false}, {"010", 8, false}, {"-5", -5, false}, {"abc", 0, false},
               {"TRUE", 0, false},  {"yes", 0, false}, {"1", 1, true},    {"true", 0, true}};
  KDB_DataTree tree;
  KDB_DataValue* v = tree.GetRoot()->FindSubItemByName("v", false, false);
  for (const Case& c : cases) {
    v->SetString(c.text);
    EXPECT_EQ(v->GetInt(), c.i) << c.text;
    EXPECT_EQ(v->GetBool(), c.b) << c.text;
  }
  // Beyond 32 bits the value is the limit, as with a 32-bit long.
  struct Limit {
    const char* text;
    std::int32_t i;
    std::uint32_t u;
  } limits[] = {{"2147483647", 2147483647, 2147483647u},
                {"2147483648", 2147483647, 2147483648u},
                {"-2147483649", INT32_MIN, 2147483647u},
                {"4294967295", 2147483647, 4294967295u},
                {"4294967296", 2147483647, 4294967295u},
                {"0x1FFFFFFFF", 2147483647, 4294967295u},
                {"-5", -5, 4294967291u},
                {" -4294967296", INT32_MIN, 4294967295u},
                {"99999999999999999999", 2147483647, 4294967295u}};
  for (const Limit& l : limits) {
    v->SetString(l.text);
    EXPECT_EQ(v->GetInt(), l.i) << l.text;
    EXPECT_EQ(v->GetUInt(), l.u) << l.text;
  }
  v->SetDBID(1, 2);
  EXPECT_EQ(v->Value(), "4294967298");
  std::uint32_t box = 0, db = 0;
  v->GetDBID(box, db);
  EXPECT_EQ(box, 1u);
  EXPECT_EQ(db, 2u);
}

TEST(KdbItems, OptionalItemsNeedAcceptance) {
  KDB_DataTree tree;
  ASSERT_TRUE(KDB_LoadFromString(&tree, "opt a = 1, b = 2"));
  KDB_DataValue* root = tree.GetRoot();
  EXPECT_THROW(root->FindSubItemByName("a", false, false), KDB_TreeError);
  EXPECT_EQ(root->FindSubItemByName("a", false, true)->Value(), "1");
  EXPECT_EQ(root->FindSubItemWithDefault("a", "a = 9")->Value(), "1");
  EXPECT_THROW(root->FindSubItemWithDefault("b", "b = 9"), KDB_TreeError);
  KDB_DataValue* c = root->FindSubItemWithDefault("c", "c = { d = 4 }");
  EXPECT_TRUE(c->IsOptional());
  EXPECT_EQ(c->FindSubItemByName("d", true, false)->Value(), "4");
  EXPECT_THROW(root->FindSubItemWithDefault("e", "e = {"), KDB_TreeError);
}

// Each refusal of the tree raises its own text.
TEST(KdbItems, RefusalsRaiseTheirTexts) {
  KDB_DataTree tree;
  ASSERT_TRUE(KDB_LoadFromString(&tree, "opt a = 1, b = 2, arr[2] = { 1, 2 }, s = { t = 1 }"));
  KDB_DataValue* root = tree.GetRoot();
  KDB_DataValue* arr = root->FindSubItemNoCreate("arr");
  ASSERT_NE(arr, nullptr);
  arr->SubItemAt(0)->SetOptional(true);
  KDB_DataTree cleared;
  cleared.Clear();
  KDB_DataTree other;
  const struct {
    const char* name;
    std::function<void()> act;
    std::string text;
  } cases[] = {
      {"optional by name", [&] { root->FindSubItemByName("a", false, false); },
       "SubItem a is optional, method FindSubItemByName is not applicable."},
      {"optional by index", [&] { arr->FindSubItemByIndex(0, false); },
       "SubItem with index 0 is optinal, method FindSubItemByIndex is not applicable."},
      {"default of a plain item", [&] { root->FindSubItemWithDefault("b", "b = 3"); },
       "Subitem b is not marked optional in tree"},
      {"bad default", [&] { root->FindSubItemWithDefault("e", "e = {"); },
       "Subitem e: can not process default value e = {"},
      {"index beyond the bound", [&] { arr->GetSubItemOrThrow(KDB_MAX_ELEMENTS); }, "Can not get node by index"},
      {"root of a cleared tree", [&] { cleared.GetRoot(); }, "Data tree is not initialized"},
      {"cleared tree accepts", [&] { cleared.Accept(&other); }, "Accepting data tree is not initialized"},
      {"accepting a cleared tree", [&] { other.Accept(&cleared); }, "Data tree is not initialized"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string raised = "<nothing raised>";
    try {
      c.act();
    } catch (const KDB_TreeError& e) {
      raised = e.what();
    }
    EXPECT_EQ(raised, c.text);
  }
  EXPECT_EQ(root->FindSubItemNoCreate("e"), nullptr);  // a refused default adds nothing
}

TEST(KdbItems, PathsVersionsCopiesAndAccept) {
  KDB_DataTree tree;
  ASSERT_TRUE(KDB_LoadFromString(&tree, "Version = 3, a[3] = { 1, 2, 3 }, s = { t = x }"));
  EXPECT_EQ(tree.GetVersion(), 3);
  EXPECT_TRUE(tree.CheckVersion(3));
  EXPECT_TRUE(tree.SetVersion(4));
  EXPECT_TRUE(tree.CheckVersion(4));
  KDB_DataValue* e2 = tree.GetByPath("a[2]");
  ASSERT_NE(e2, nullptr);
  EXPECT_EQ(e2->Value(), "3");
  EXPECT_EQ(e2->PathOf(), "/\"<root>\"/\"a\"[2]");
  ASSERT_NE(tree.GetValueByPath(" s . t "), nullptr);
  EXPECT_EQ(*tree.GetValueByPath("s.t"), "x");
  EXPECT_TRUE(tree.SetValueByPath("s.t", "y"));
  EXPECT_FALSE(tree.SetValueByPath("s.missing", "y"));
  EXPECT_EQ(tree.GetByPath("s[0]"), nullptr);
  EXPECT_EQ(tree.GetByPath("9x"), nullptr);
  // A trailing "." ends the walk at the item before it.
  EXPECT_EQ(tree.GetByPath("s."), tree.GetByPath("s"));
  EXPECT_EQ(tree.GetByPath("a[2] . "), e2);
  EXPECT_EQ(tree.GetByPath("s..t"), nullptr);

  auto clone = tree.GetRoot()->FindSubItemByName("s", true, false)->Clone();
  EXPECT_EQ(clone->Name(), "s");
  EXPECT_EQ(clone->FindSubItemByName("t", true, false)->Value(), "y");

  KDB_DataTree other;
  ASSERT_TRUE(KDB_LoadFromString(&other, "z = 1, w = 2"));
  tree.Accept(&other);
  EXPECT_FALSE(other.GetRoot()->HasSubItems());
  {
    Assert_Reports asserts;
    tree.Accept(nullptr);  // reported, nothing moved
    ASSERT_EQ(asserts.reports.size(), 1u);
    EXPECT_NE(asserts.reports[0].find("Condition: 'pTree'"), std::string::npos) << asserts.reports[0];
  }
  // The tree's errors are the library's exceptions too.
  KDB_DataTree optional;
  ASSERT_TRUE(KDB_LoadFromString(&optional, "opt a = 1"));
  EXPECT_THROW(optional.GetRoot()->FindSubItemByName("a", false, false), ESL_Exception);
  std::string out;
  tree.ToString(out);
  EXPECT_NE(out.find("  z = 1,\n  w = 2\n\n"), std::string::npos);
}

// ---- exported handles ----

TEST(KdbExports, EmptyTreeAndFailedTexts) {
  KDB_TreeHandle empty = KDB_DataTree_Create("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(to_string(empty), "");
  KDB_ItemHandle root = KDB_DataTree_GetRoot(empty);
  EXPECT_STREQ(KDB_DataValue_GetName(root), "<root>");
  EXPECT_STREQ(KDB_DataValue_GetString(root), "");
  KDB_DataTree_Destroy(empty);
  KDB_DataTree_Destroy(nullptr);

  EXPECT_EQ(KDB_DataTree_Create("x = {}"), nullptr);
  KDB_TreeHandle xy = KDB_DataTree_Create("x = 1 y = 2");
  ASSERT_NE(xy, nullptr);
  EXPECT_EQ(to_string(xy), "  x = 1\n\n");
  KDB_DataTree_Destroy(xy);
}

TEST(KdbExports, HandlesReadAndChangeTheTree) {
  KDB_TreeHandle tree = KDB_DataTree_Create("a = 1");
  KDB_ItemHandle root = KDB_DataTree_GetRoot(tree);
  EXPECT_EQ(KDB_DataValue_FindSubItemByName(root, "n", true), nullptr);
  EXPECT_EQ(to_string(tree), "  a = 1\n\n");
  KDB_ItemHandle n = KDB_DataValue_FindSubItemByName(root, "n", false);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(to_string(tree), "  a = 1,\n  n = \"\"\n\n");

  KDB_ItemHandle arr = KDB_DataValue_FindSubItemByName(root, "arr", false);
  KDB_ItemHandle third = KDB_DataValue_FindSubItemByIndex(arr, 2);
  EXPECT_EQ(KDB_DataValue_ArraySize(arr), 3u);
  EXPECT_TRUE(KDB_DataValue_IsArray(arr));
  EXPECT_TRUE(KDB_DataValue_IsArrayItem(third));
  EXPECT_EQ(KDB_DataValue_FindSubItemByIndex(arr, 2), third);
  EXPECT_EQ(KDB_DataValue_FindSubItemByIndex(arr, -1), nullptr);

  KDB_DataValue_SetInt(n, -1);
  EXPECT_EQ(KDB_DataValue_GetUInt(n), 4294967295u);
  KDB_DataValue_SetBool(n, 0x100 | 1);
  EXPECT_STREQ(KDB_DataValue_GetString(n), "true");
  KDB_DataValue_SetBool(n, 0x100);
  EXPECT_STREQ(KDB_DataValue_GetString(n), "false");

  // Refusals stay inside the library: the array keeps its elements, no exception escapes.
  KDB_DataValue_SetString(arr, "x");
  KDB_DataValue_SetInt(root, 1);
  EXPECT_EQ(KDB_DataValue_ArraySize(arr), 3u);
  KDB_DataValue_SetArray(arr, false);
  EXPECT_FALSE(KDB_DataValue_IsArray(arr));
  KDB_DataTree_Destroy(tree);

  KDB_TreeHandle opt = KDB_DataTree_Create("opt o = 1");
  EXPECT_EQ(KDB_DataValue_FindSubItemByName(KDB_DataTree_GetRoot(opt), "o", true), nullptr);
  KDB_DataTree_Destroy(opt);
}

// The parser's debug output never carries the text it reads: a profile's text holds PPPoE
// passwords and VPN keys. Every level of the group goes to stderr while it parses good and bad
// texts.
TEST(KDBTreeLog, SecretsStayOutOfTheDebugOutput) {
  const std::string ini = std::string(::testing::TempDir()) + "kdb_log_" + std::to_string(::getpid()) + ".ini";
  {
    std::ofstream f(ini);
    f << "[Debug_Manager]\nlog_device=stderr\nenabled=1\n[KDB]\nenabled=1\nmax_level=9\n";
  }
  ESL_Debug_Manager::instance().reload(ini.c_str());
  const char* const secret = "Pa55-s3cr3t";
  const std::string texts[] = {
      std::string("PPPoE = { Login = \"desk\", Password = \"") + secret + "\" }",            // good: level 5
      std::string("VPN = { PSK = \"") + secret + "\" , = }",                                 // no atom
      std::string("VPN = { Key = \"") + secret + "\n",                                        // open quotes
      std::string("VPN = { Key = ") + secret + " Other = 1 }",                                // missing comma
  };
  for (const std::string& t : texts) {
    ::testing::internal::CaptureStderr();
    KDB_DataTree tree;
    KDB_LoadFromString(&tree, t.c_str());
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find(secret), std::string::npos) << out;
    EXPECT_FALSE(out.empty());  // the group did write
  }
  {
    std::ofstream f(ini);
    f << "[Debug_Manager]\nenabled=0\n";
  }
  ESL_Debug_Manager::instance().reload(ini.c_str());
  std::filesystem::remove(ini);
}

// A refused text says why on the "KDB" group, reasons in the order they arose.
TEST(KDBTreeLog, RefusedTextsSayWhy) {
  const std::string ini = std::string(::testing::TempDir()) + "kdb_why_" + std::to_string(::getpid()) + ".ini";
  {
    std::ofstream f(ini);
    f << "[Debug_Manager]\nlog_device=stderr\nenabled=1\n[KDB]\nenabled=1\nmax_level=9\n";
  }
  ESL_Debug_Manager::instance().reload(ini.c_str());
  const struct {
    const char* text;
    bool loads;
    std::vector<std::string> said;  // in this order
  } cases[] = {
      {"  \n", false, {"Unexpected end of data\n"}},
      {"a = 1,", false, {"Unexpected end of data\n", "Can not get value\n"}},
      {"a = 1 /* note", true, {"Can not read next string 3\n", "Can not pass cometary\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ::testing::internal::CaptureStderr();
    KDB_DataTree tree;
    const bool loaded = KDB_LoadFromString(&tree, c.text);
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded, c.loads);
    std::size_t at = 0;
    for (const std::string& line : c.said) {
      const std::size_t found = out.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << " in\n" << out;
      if (found != std::string::npos) at = found + line.size();
    }
  }
  // Files: the reason, then where, innermost file first.
  const auto dir = std::filesystem::temp_directory_path() / ("kdb_why_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string d = dir.string() + "/";
  std::ofstream(dir / "absent_inc.cfg") << "a = 1,\n#source \"absent.cfg\"\n";
  std::ofstream(dir / "self.cfg") << "#source \"self.cfg\"\na = 1\n";
  std::ofstream(dir / "outer.cfg") << "a = 1,\n#source \"bad.cfg\"\n";
  std::ofstream(dir / "bad.cfg") << "b = = 2\n";
  const struct {
    const char* file;
    std::vector<std::string> said;
  } files[] = {
      {"absent_inc.cfg",
       {"Cannot open file " + d + "absent.cfg: No such file or directory (2)\n",
        "Cannot process #source\n at file " + d + "absent_inc.cfg, line 2"}},
      {"self.cfg", {"Reached depth limit (100) for #source"}},
      {"outer.cfg", {"at file " + d + "bad.cfg, line 1, at file pos ", "\n included from file " + d + "outer.cfg, line 2"}},
  };
  for (const auto& c : files) {
    SCOPED_TRACE(c.file);
    ::testing::internal::CaptureStderr();
    KDB_DataTree tree;
    const bool loaded = KDB_LoadFromFile(&tree, dir.c_str(), c.file);
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(loaded);
    std::size_t at = 0;
    for (const std::string& line : c.said) {
      const std::size_t found = out.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << " in\n" << out;
      if (found != std::string::npos) at = found + line.size();
    }
  }
  std::filesystem::remove_all(dir);
  {
    std::ofstream f(ini);
    f << "[Debug_Manager]\nenabled=0\n";
  }
  ESL_Debug_Manager::instance().reload(ini.c_str());
  std::filesystem::remove(ini);
}

}  // namespace
