/*
 * Checks the ESL containers, owning pointers and raw-memory helpers through visible effects:
 * capacities, slot positions, element counts and assertion reports. Ownership tests reset
 * Tracked::alive, run a container in an inner scope and read the counter again once its destructor
 * has run. Tests that provoke an assertion set expect_reports_ first and then look for the failed
 * condition's text in asserts_.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "EslCoreTestSupport.h"
#include "esl/ESL_Containers.h"

// Huge requests must fail with a null result under the sanitizers too.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() { return "allocator_may_return_null=1"; }
// The sanitizer runtime finds this function by its exact name, hence the C linkage, and the
// attributes keep a symbol that nothing here calls. Without the option, the 1 << 62 byte request
// in the out-of-memory test could end the process instead of returning null.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace {

class ContainersTest : public Esl_Test {};

// Counts living objects. The declared copy constructor and destructor suppress an implicit move
// constructor, so moves also run the counted copy, and a container that forgets to destroy an old
// element leaves alive too high.
struct Tracked {
  static inline int alive = 0;
  int v;
  Tracked(int x = 0) : v(x) { ++alive; }
  Tracked(const Tracked& o) : v(o.v) { ++alive; }
  ~Tracked() { --alive; }
};

// Makes marker addresses that are compared but must never be dereferenced. Callers start at 1 or
// higher because a null entry stands for an empty slot.
void* ptr(std::uintptr_t v) { return reinterpret_cast<void*>(v); }

}  // namespace

TEST_F(ContainersTest, PointerVectorGrowthStepDoublesUpToTheLimit) {
  ESL_Pointer_Vector v(16);
  for (int i = 1; i <= 16; ++i) v.push_back(ptr(i));
  EXPECT_EQ(v.capacity(), 16u);
  v.push_back(ptr(17));
  EXPECT_EQ(v.capacity(), 48u);
  std::vector<unsigned> caps;
  for (int i = 18; i <= 300; ++i) {
    const unsigned before = v.capacity();
    v.push_back(ptr(i));
    if (v.capacity() != before) caps.push_back(v.capacity());
  }
  // Each step is twice the one before: 16 + 32 = 48, then + 64 = 112, + 128 = 240 and + 256 = 496.
  EXPECT_EQ(caps, (std::vector<unsigned>{112, 240, 496}));
  for (unsigned i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], ptr(i + 1));

  ESL_Pointer_Vector big(0x30000);
  big.push_back(ptr(1));
  // Together with the push above this makes 0x30001 entries, one more than fit, which forces the
  // first growth. Doubling 0x30000 would give a step of 0x60000, but it is limited to 0x40000.
  for (unsigned i = 1; i <= 0x30000; ++i) big.push_back(ptr(1));
  EXPECT_EQ(big.capacity(), 0x30000u + 0x40000u);
  for (unsigned i = big.size(); i <= 0x70000; ++i) big.push_back(ptr(1));
  EXPECT_EQ(big.capacity(), 0x30000u + 0x40000u + 0x40000u);  // the step stays at 0x40000
}

TEST_F(ContainersTest, PointerVectorReusesAndCompactsSlots) {
  ESL_Pointer_Vector v(4);
  for (int i = 0; i < 5; ++i) v.push_back(ptr(10 + i));
  // remove returns the index and leaves a null in the slot, so later entries keep their positions.
  // insert then fills that hole at 3 and appends at 5 only when no hole is left.
  EXPECT_EQ(v.remove(ptr(13)), 3u);
  EXPECT_EQ(v.at(3), nullptr);
  EXPECT_EQ(v.insert(ptr(99)), 3u);
  EXPECT_EQ(v.size(), 5u);
  EXPECT_EQ(v.insert(ptr(100)), 5u);

  ESL_Pointer_Vector w(16);
  for (int i = 0; i < 5; ++i) w.push_back(ptr(i + 1));
  w.remove(ptr(2));
  w.remove(ptr(4));
  // Closes the holes while keeping the order: 1, null, 3, null, 5 becomes 1, 3, 5. Indexes held
  // from before are no longer valid.
  w.compact();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0], ptr(1));
  EXPECT_EQ(w[1], ptr(3));
  EXPECT_EQ(w[2], ptr(5));
  w.set(1, ptr(7));
  EXPECT_EQ(w[1], ptr(7));
  w.reserve(100);
  EXPECT_EQ(w.capacity(), 100u);
  EXPECT_EQ(w[2], ptr(5));
  w.clear();
  EXPECT_EQ(w.size(), 0u);
}

TEST_F(ContainersTest, PointerVectorMisuseIsReported) {
  expect_reports_ = true;
  ESL_Pointer_Vector v(4);
  v.push_back(ptr(1));
  // A missing pointer also returns 0, the same as a hit in the first slot, so only the report
  // tells the two apart.
  EXPECT_EQ(v.remove(ptr(2)), 0u);
  EXPECT_TRUE(asserts_.saw("0"));
  EXPECT_EQ(v[0], ptr(1));
  EXPECT_EQ(v.at(1), nullptr);
  EXPECT_TRUE(asserts_.saw("index < size_"));
}

TEST_F(ContainersTest, OwnedPointerVectorDeletesWhatItOwns) {
  Tracked::alive = 0;
  {
    ESL_Owned_Pointer_Vector<Tracked> v(4, true);
    Tracked* a = new Tracked(1);
    v.push_back(a);
    v.push_back(new Tracked(2));
    v.push_back(new Tracked(3));
    // An owning vector deletes the object on remove and on erase, yet the slot stays as null until
    // compact. After both calls only the object with value 3 is left, and it moves to index 0.
    v.remove(a);
    EXPECT_EQ(Tracked::alive, 2);
    v.erase(1);
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(v[1], nullptr);
    v.compact();
    EXPECT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]->v, 3);
  }
  EXPECT_EQ(Tracked::alive, 0);
  Tracked keep(5);
  {
    ESL_Owned_Pointer_Vector<Tracked> v(4, false);
    v.push_back(&keep);
    // Without ownership clear must not delete, since keep lives on the stack.
    v.clear();
  }
  EXPECT_EQ(Tracked::alive, 1);
}

TEST_F(ContainersTest, OwnedPointerVectorRemoveOfAStrangerChangesNothing) {
  expect_reports_ = true;
  Tracked::alive = 0;
  Tracked stranger(9);
  {
    ESL_Owned_Pointer_Vector<Tracked> v(4, true);
    v.push_back(new Tracked(1));
    // The returned 0 is also the index of the held item, so deleting by that index without
    // checking for a miss would destroy the wrong object.
    EXPECT_EQ(v.remove(&stranger), 0u);
    EXPECT_TRUE(asserts_.saw("0"));
    EXPECT_EQ(Tracked::alive, 2);  // neither the stranger nor the held item was deleted
    ASSERT_NE(v[0], nullptr);
    EXPECT_EQ(static_cast<Tracked*>(v[0])->v, 1);
  }
  EXPECT_EQ(Tracked::alive, 1);
}

TEST_F(ContainersTest, ValueVectorRelocatesOnGrowthAndErases) {
  Tracked::alive = 0;
  {
    ESL_Value_Vector<Tracked> v;
    for (int i = 0; i < 40; ++i) v.push_back(Tracked(i));
    EXPECT_EQ(v.size(), 40u);
    EXPECT_EQ(v.capacity(), 48u);  // 16, then + 32
    // The temporaries and the elements left behind by the growth must all be destroyed, or the
    // count would exceed 40.
    EXPECT_EQ(Tracked::alive, 40);
    v.erase(&v[3]);
    EXPECT_EQ(v.size(), 39u);
    EXPECT_EQ(v[3].v, 4);
    EXPECT_EQ(v[38].v, 39);
    EXPECT_EQ(Tracked::alive, 39);
    v.push_back(v[0]);  // a value living in the vector itself
    EXPECT_EQ(v[39].v, 0);
  }
  EXPECT_EQ(Tracked::alive, 0);

  // Two elements fill the capacity, so the third push must grow while its argument still refers
  // into the old buffer. The value has to be copied before that buffer is released.
  ESL_Value_Vector<std::string> s(2);
  s.push_back("a");
  s.push_back("b");
  s.push_back(s[0]);  // grows while copying its own element
  EXPECT_EQ(s[2], "a");
}

TEST_F(ContainersTest, ValueVectorEraseOutsideIsReported) {
  expect_reports_ = true;
  ESL_Value_Vector<int> v;
  v.push_back(1);
  int outside = 0;
  v.erase(&outside);
  EXPECT_TRUE(asserts_.saw("p >= buffer_ && p < (buffer_ + size_)"));
  EXPECT_EQ(v.size(), 1u);
}

TEST_F(ContainersTest, ValueQueueIsABoundedRing) {
  ESL_Value_Queue<int> q(2);
  EXPECT_TRUE(q.empty());
  EXPECT_TRUE(q.push(1));
  EXPECT_TRUE(q.push(2));
  EXPECT_TRUE(q.full());
  // A full queue refuses the value and keeps its contents. After one pop there is room for 4,
  // which comes out behind 2.
  EXPECT_FALSE(q.push(3));
  EXPECT_EQ(q.front(), 1);
  q.pop();
  EXPECT_TRUE(q.push(4));
  EXPECT_EQ(q.front(), 2);
  q.pop();
  EXPECT_EQ(q.front(), 4);
  Tracked::alive = 0;
  {
    ESL_Sync_Value_Queue<Tracked> tq(3);
    // Declared after the queue, so it is destroyed first and releases the lock while the queue
    // still exists.
    ESL_Guard g(tq.lock());
    tq.push(Tracked(1));
    tq.push(Tracked(2));
    EXPECT_EQ(Tracked::alive, 2);
  }
  EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(ContainersTest, ValueQueueMisuseIsReported) {
  expect_reports_ = true;
  ESL_Value_Queue<int> q(1);
  q.pop();
  EXPECT_TRUE(asserts_.saw("!empty()"));
  ESL_Value_Queue<int> zero(0);
  EXPECT_TRUE(asserts_.saw("capacity_"));
}

namespace {
// The links live in the element itself through the base class, so the list needs no separate node.
// The counter also includes stack objects, so it is reset before the ownership check.
struct Item : ESL_List_Node {
  explicit Item(int x) : v(x) {}
  static inline int deleted = 0;
  ~Item() { ++deleted; }
  int v;
};
}  // namespace

TEST_F(ContainersTest, IntrusiveListErasesDuringIteration) {
  // Declared before the list so that they outlive it, because its destructor still unlinks the
  // remaining elements.
  Item a(1), b(2), c(3);
  {
    ESL_List<Item> list;
    EXPECT_TRUE(list.empty());
    list.push_back(&a);
    list.push_back(&b);
    list.push_back(&c);
    EXPECT_EQ(list.size(), 3u);
    std::vector<int> seen;
    for (auto it = list.begin(); it.valid(); ++it) {
      seen.push_back(it->v);
      // After erase the iterator must still be able to advance, as the loop goes on to ++it and
      // has to reach 3.
      if (it->v == 2) list.erase(it);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(b.is_unlinked());
    EXPECT_EQ(list.first(), &a);
    EXPECT_EQ(list.last(), &c);
    ESL_List<Item>::unlink(&a);
    EXPECT_EQ(list.first(), &c);
  }
  EXPECT_TRUE(c.is_unlinked());  // a non-owning list leaves its elements unlinked

  Item::deleted = 0;
  {
    ESL_List<Item> owned(true);
    owned.push_back(new Item(1));
    owned.push_back(new Item(2));
    auto it = owned.begin();
    owned.erase(it);
    EXPECT_EQ(Item::deleted, 1);
  }
  EXPECT_EQ(Item::deleted, 2);
}

TEST_F(ContainersTest, HashMapBucketCounts) {
  struct Case {
    unsigned expected, buckets;
  };
  // The bucket count is a power of two above the expected size, but not simply the next one: 1000
  // gives 2048, not 1024. An expected size of 0 gives 128.
  for (const Case& c : {Case{0, 128}, Case{100, 128}, Case{16, 32}, Case{1, 2}, Case{1000, 2048}}) {
    ESL_Hash_Map<int, int> m(c.expected);
    EXPECT_EQ(m.bucket_count(), c.buckets) << c.expected;
  }
  // 16 expected entries give 32 buckets, so k is 5 and the 32-bit product is shifted right by 27.
  // Key 1 lands in bucket 19.
  ESL_Hash_Map<unsigned, int> m(16);
  // The top k bits of h * 0x9E370001.
  EXPECT_EQ(m.bucket_of(1u), 0x9E370001u >> 27);
  EXPECT_EQ(m.bucket_of(0u), 0u);
}

TEST_F(ContainersTest, HashMapInsertFindErase) {
  ESL_Hash_Map<int, int> m(16);
  m.insert(7, 1);
  // A repeated key adds a second entry and does not replace the first. find sees the newer one,
  // and erase removes just that one, uncovering the value 1.
  m.insert(7, 2);
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m.find(7)->value, 2);
  EXPECT_TRUE(m.erase(7));
  ASSERT_NE(m.find(7), nullptr);
  EXPECT_EQ(m.find(7)->value, 1);
  EXPECT_FALSE(m.erase(8));
  // 999 lies outside the 32 buckets, so the check below proves that find stores the bucket even
  // when the key is missing.
  ESL_UINT32 bucket = 999;
  EXPECT_EQ(m.find(8, &bucket), nullptr);
  EXPECT_EQ(bucket, m.bucket_of(8));

  // The keys are multiples of 3 and never equal 7, so the older entry stays: 1 + 1000 entries,
  // with a sum of 1 + 499500.
  for (int i = 0; i < 1000; ++i) m.insert(i * 3, i);
  int count = 0;
  long sum = 0;
  for (auto it = m.begin(); it != m.end(); ++it) {
    ++count;
    sum += it.value();
  }
  EXPECT_EQ(count, 1001);
  EXPECT_EQ(sum, 1 + 999L * 1000 / 2);
  m.clear();
  EXPECT_EQ(m.size(), 0u);
  EXPECT_FALSE(m.begin().valid());
}

TEST_F(ContainersTest, HashMapWithStringAndPointerKeys) {
  ESL_Hash_Map<ESL_String, int> names;
  names.insert(ESL_String("alpha"), 1);
  names.insert(ESL_String("beta"), 2);
  EXPECT_EQ(names.find(ESL_String("beta"))->value, 2);
  EXPECT_EQ(names.find(ESL_String("gamma")), nullptr);

  Tracked::alive = 0;
  {
    ESL_Hash_Map<int, Tracked*> owned(8, true);
    owned.insert(1, new Tracked(1));
    owned.insert(2, new Tracked(2));
    owned.erase(1);
    EXPECT_EQ(Tracked::alive, 1);
  }
  EXPECT_EQ(Tracked::alive, 0);

  // Both variables hold 0, so finding the right entry shows that the address is the key, not the
  // value it points to.
  int x = 0, y = 0;
  ESL_Hash_Map<int*, int> by_address;
  by_address.insert(&x, 1);
  by_address.insert(&y, 2);
  EXPECT_EQ(by_address.find(&y)->value, 2);
}

TEST_F(ContainersTest, HashOfStrings) {
  // 'a' is 97 and 'b' is 98, and 97 * 5 + 98 = 583.
  EXPECT_EQ(ESL_hash_string("ab"), 583u);
  EXPECT_EQ(ESL_hash_string(""), 0u);
  // Bytes count as signed values.
  EXPECT_EQ(ESL_hash_string("\xff"), 0xFFFFFFFFu);
}

TEST_F(ContainersTest, OwningPointers) {
  Tracked::alive = 0;
  {
    ESL_Auto_Ptr<Tracked> p(new Tracked(1));
    Tracked* same = p.get();
    // Deleting the old pointer without comparing it first would leave p holding a destroyed
    // object.
    p = same;  // its own pointer: kept alive
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(p->v, 1);
    p.reset(new Tracked(2));
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ((*p).v, 2);
    EXPECT_FALSE(p.is_null());
  }
  EXPECT_EQ(Tracked::alive, 0);
  ESL_Auto_Array arr(new char[10]);
  ESL_Malloc_Ptr<int> m(static_cast<int*>(ESL_Malloc_Allocator::allocate(sizeof(int))));
  *m.get() = 3;
  EXPECT_EQ(*m.get(), 3);
}

// Calls operator-> by itself, without a member access, so the null pointer is reported but never
// read through.
TEST_F(ContainersTest, NullOwningPointerDereferenceIsReported) {
  expect_reports_ = true;
  ESL_Auto_Ptr<Tracked> p;
  EXPECT_TRUE(p.is_null());
  (void)p.operator->();
  EXPECT_TRUE(asserts_.saw("get()"));
}

TEST_F(ContainersTest, UninitializedHelpers) {
  expect_reports_ = true;
  Tracked::alive = 0;
  alignas(Tracked) unsigned char raw[sizeof(Tracked) * 4];
  Tracked* t = reinterpret_cast<Tracked*>(raw);
  ESL_Uninitialized::construct(t);
  ESL_Uninitialized::construct(t + 1, Tracked(7));
  EXPECT_EQ(t[1].v, 7);
  // Relocation copies both objects to the upper half and destroys the originals, so alive stays 2
  // and only t[2] and t[3] may be destroyed afterwards.
  ESL_Uninitialized::relocate(t + 2, t, t + 2);
  EXPECT_EQ(t[3].v, 7);
  EXPECT_EQ(Tracked::alive, 2);
  ESL_Uninitialized::destroy(t + 2, 2);
  EXPECT_EQ(Tracked::alive, 0);
  EXPECT_EQ(asserts_.count(), 0u);
  ESL_Uninitialized::relocate(t + 1, t + 1, t + 1);  // empty ranges never overlap
  EXPECT_EQ(asserts_.count(), 0u);
  ESL_Uninitialized::destroy(static_cast<Tracked*>(nullptr), 1);
  EXPECT_TRUE(asserts_.saw("first || !n"));
}

TEST_F(ContainersTest, AllocatorFailureThrowsOutOfMemory) {
  velm::platform::Debug_Output_Capture out;
  void* p = ESL_String_Manager::allocate(16);
  ESL_String_Manager::deallocate(p, 16);  // now cached; the failure flushes it
  std::vector<int> events;
  // The hook is a lambda without captures, so it reaches the local vector through this static
  // pointer. The hook is removed again before that vector goes away.
  static std::vector<int>* ev;
  ev = &events;
  ESL_String_Manager::set_hook([](int e, void*, std::size_t) { ev->push_back(e); });
  const std::size_t huge = std::size_t(1) << 62;
  try {
    ESL_Malloc_Allocator::allocate(huge);
    FAIL() << "no exception";
  } catch (const ESL_Out_Of_Memory& e) {
    EXPECT_STREQ(e.what(), "");
  }
  ESL_String_Manager::set_hook(nullptr);
  EXPECT_TRUE(out.contains("ESL_Malloc_Allocator, allocation of " + std::to_string(huge) +
                           " bytes failed\n"));
  // The cache was flushed before the retry: every cached block went back to the heap.
  EXPECT_FALSE(events.empty());
  // Each recorded event must be 3. The check above that there are events at all keeps this loop
  // from passing on an empty list.
  for (int e : events) EXPECT_EQ(e, 3);
  ESL_Malloc_Allocator::deallocate(nullptr);
}
