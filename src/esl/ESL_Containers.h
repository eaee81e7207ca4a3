// Container templates of the base library: pointer vectors, value vectors, a ring queue, the
// intrusive list (ESL_List.h), a chained hash map and owning pointers. None of them locks.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "esl/ESL_Alloc.h"
#include "esl/ESL_Alloc_Cache.h"
#include "esl/ESL_Assert.h"
#include "esl/ESL_List.h"
#include "esl/ESL_String.h"
#include "esl/ESL_Sync.h"
#include "esl/ESL_Types.h"

// ---- raw storage helpers ------------------------------------------------------------------------

namespace ESL_Uninitialized {

template <class T>
inline void construct(T* p) {
  ESL_ASSERT(p);
  ::new (static_cast<void*>(p)) T();
}

template <class T>
inline void construct(T* p, const T& value) {
  ESL_ASSERT(p);
  ::new (static_cast<void*>(p)) T(value);
}

template <class T>
inline void destroy(T* p) {
  ESL_ASSERT(p);
  p->~T();
}

template <class T>
inline void destroy(T* first, std::size_t n) {
  // Null with a count of 0 is what a container passes that has not allocated yet.
  ESL_ASSERT(first || !n);
  if (!first) return;
  for (std::size_t i = 0; i < n; ++i) first[i].~T();
}

// Copy-constructs [first, last) at dest in order and destroys each source; the ranges must not
// overlap.
template <class T>
inline void relocate(T* dest, T* first, T* last) {
  // The source slots are raw memory afterwards: they may be freed or built anew, but not destroyed
  // again.
  ESL_ASSERT(first <= last);
  const std::size_t n = static_cast<std::size_t>(last - first);
  ESL_ASSERT(dest + n <= first || first + n <= dest);
  for (std::size_t i = 0; i < n; ++i) {
    ::new (static_cast<void*>(dest + i)) T(first[i]);
    first[i].~T();
  }
}

}  // namespace ESL_Uninitialized

// ---- ESL_Pointer_Vector -------------------------------------------------------------------------

// Growable array of pointers with empty-slot reuse; never owns what the slots point to.
class ESL_Pointer_Vector {
 public:
  // The doubling of growth_step_ stops here. It limits the step and not the capacity, and a larger
  // step given to the constructor is kept as it is.
  enum : ESL_UINT32 { MAX_GROWTH_STEP = 0x40000 };

  // A step of 0 becomes 1; otherwise push_back would reallocate to the same capacity and have no
  // slot to write to.
  explicit ESL_Pointer_Vector(ESL_UINT32 growth_step = 16)
      : items_(nullptr), capacity_(0), size_(0), growth_step_(growth_step ? growth_step : 1) {}
  ~ESL_Pointer_Vector() { ESL_Malloc_Allocator::deallocate(items_); }
  ESL_Pointer_Vector(const ESL_Pointer_Vector&) = delete;
  ESL_Pointer_Vector& operator=(const ESL_Pointer_Vector&) = delete;

  ESL_UINT32 size() const { return size_; }
  ESL_UINT32 capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }

  void* operator[](ESL_UINT32 index) const { return at(index); }
  // An index out of range is reported and yields null, which is also what an empty slot yields.
  void* at(ESL_UINT32 index) const {
    ESL_ASSERT(index < size_);
    return index < size_ ? items_[index] : nullptr;
  }
  void set(ESL_UINT32 index, void* p) {
    ESL_ASSERT(index < size_);
    if (index < size_) items_[index] = p;
  }

  void reserve(ESL_UINT32 n) {
    if (capacity_ < n) reallocate(n);
  }

  // Returns the index of the new slot. The step doubles after a growth, so a default vector goes
  // through the capacities 16, 48 and 112. A growth moves the array, so a pointer taken from
  // data() before it must not be used after it.
  ESL_UINT32 push_back(void* p) {
    if (size_ == capacity_) {
      const ESL_UINT32 new_capacity = capacity_ + growth_step_;
      reallocate(new_capacity);  // may throw; then nothing changed
      if (growth_step_ < MAX_GROWTH_STEP) {
        growth_step_ *= 2;
        if (growth_step_ > MAX_GROWTH_STEP) growth_step_ = MAX_GROWTH_STEP;
      }
    }
    items_[size_] = p;
    return size_++;
  }

  // Stores into the first empty (null) slot, else appends.
  ESL_UINT32 insert(void* p) {
    // The scan starts at slot 0 each time, so without a hole the cost grows with size().
    for (ESL_UINT32 i = 0; i < size_; ++i) {
      if (!items_[i]) {
        items_[i] = p;
        return i;
      }
    }
    return push_back(p);
  }

  // Empties the first slot holding p and returns its index.
  ESL_UINT32 remove(void* p) {
    // The other slots keep their indexes and size() stays the same; if p is held twice, the second
    // slot still holds it.
    for (ESL_UINT32 i = 0; i < size_; ++i) {
      if (items_[i] == p) {
        items_[i] = nullptr;
        return i;
      }
    }
    ESL_ASSERT_TEXT(false, "0");
    return 0;
  }

  // Moves the non-null slots to the front, in order.
  void compact() {
    // n never passes i, so no slot is overwritten before it is read. Items behind a hole get new
    // indexes: [a, null, b] becomes [a, b], and b moves from 2 to 1.
    ESL_UINT32 n = 0;
    for (ESL_UINT32 i = 0; i < size_; ++i)
      if (items_[i]) items_[n++] = items_[i];
    size_ = n;
  }

  void** data() const { return items_; }

 private:
  void reallocate(ESL_UINT32 n) {
    // Allocates before it releases anything, so a throw leaves the vector as it was. n must be at
    // least size_.
    void** items = static_cast<void**>(ESL_Malloc_Allocator::allocate(sizeof(void*) * n));
    if (size_) std::memcpy(items, items_, sizeof(void*) * size_);
    ESL_Malloc_Allocator::deallocate(items_);
    items_ = items;
    capacity_ = n;
  }

  void** items_;
  ESL_UINT32 capacity_;
  ESL_UINT32 size_;
  ESL_UINT32 growth_step_;
};

// A pointer vector of T that deletes what it removes, clears and holds at destruction when it
// owns its items.
template <class T>
class ESL_Owned_Pointer_Vector : public ESL_Pointer_Vector {
 public:
  // The inherited set() replaces a slot without deleting the item that was there, even when the
  // vector owns its items.
  explicit ESL_Owned_Pointer_Vector(ESL_UINT32 growth_step = 16, bool owns = true)
      : ESL_Pointer_Vector(growth_step), owns_(owns) {}
  ~ESL_Owned_Pointer_Vector() { clear(); }

  T* operator[](ESL_UINT32 index) const { return static_cast<T*>(ESL_Pointer_Vector::at(index)); }
  T* at(ESL_UINT32 index) const { return static_cast<T*>(ESL_Pointer_Vector::at(index)); }

  void clear() {
    if (owns_) {
      // An owned item must sit in one slot only, since the pointer in each slot is deleted.
      // Deleting an empty slot's null does nothing.
      for (ESL_UINT32 i = 0; i < size(); ++i) delete static_cast<T*>(data()[i]);
    }
    ESL_Pointer_Vector::clear();
  }

  // An item the vector does not hold is reported and left alone.
  ESL_UINT32 remove(T* item) {
    // The base remove returns 0 both for a hit in slot 0 and for a miss, so the search here
    // decides whether the item may be deleted.
    bool held = false;
    for (ESL_UINT32 i = 0; i < size() && !held; ++i) held = data()[i] == item;
    const ESL_UINT32 idx = ESL_Pointer_Vector::remove(item);
    if (owns_ && held) delete item;
    return idx;
  }

  void erase(ESL_UINT32 index) {
    T* item = at(index);
    // The slot is emptied before the delete, so the vector holds no dangling pointer while the
    // item's destructor runs. For an index out of range item is null and nothing is deleted.
    if (index < size()) set(index, nullptr);
    if (owns_) delete item;
  }

  bool owns() const { return owns_; }
  // Applies to the items already held as well as to those added later.
  void owns(bool o) { owns_ = o; }

 private:
  bool owns_;
};

// ---- ESL_Value_Vector ---------------------------------------------------------------------------

template <class T>
class ESL_Value_Vector {
 public:
  explicit ESL_Value_Vector(ESL_UINT32 growth_step = 16)
      : buffer_(nullptr), capacity_(0), size_(0), growth_step_(growth_step ? growth_step : 1) {}
  ~ESL_Value_Vector() {
    ESL_Uninitialized::destroy(buffer_, size_);
    ESL_Malloc_Allocator::deallocate(buffer_);
  }
  ESL_Value_Vector(const ESL_Value_Vector&) = delete;
  ESL_Value_Vector& operator=(const ESL_Value_Vector&) = delete;

  ESL_UINT32 size() const { return size_; }
  ESL_UINT32 capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  // Unlike the pointer vector, this has no null to fall back on, so the caller must keep idx below
  // size().
  T& operator[](ESL_UINT32 idx) {
    ESL_ASSERT(idx < size_);
    return buffer_[idx];
  }
  const T& operator[](ESL_UINT32 idx) const {
    ESL_ASSERT(idx < size_);
    return buffer_[idx];
  }
  T* begin() { return buffer_; }
  T* end() { return buffer_ + size_; }
  const T* begin() const { return buffer_; }
  const T* end() const { return buffer_ + size_; }

  // With the default step the capacities are 16, 48 and 112, and the step has no upper limit here.
  // A growth moves the elements, so references and pointers to them do not survive it.
  void push_back(const T& value) {
    if (size_ == capacity_) {
      const ESL_UINT32 new_capacity = capacity_ + growth_step_;
      T* buffer = static_cast<T*>(ESL_Malloc_Allocator::allocate(sizeof(T) * new_capacity));
      try {
        // The value may live in the old buffer: construct it before relocating.
        ::new (static_cast<void*>(buffer + size_)) T(value);
      } catch (...) {
        ESL_Malloc_Allocator::deallocate(buffer);
        throw;
      }
      try {
        if (size_) ESL_Uninitialized::relocate(buffer, buffer_, buffer_ + size_);
      } catch (...) {
        buffer[size_].~T();
        ESL_Malloc_Allocator::deallocate(buffer);
        throw;
      }
      ESL_Malloc_Allocator::deallocate(buffer_);
      buffer_ = buffer;
      capacity_ = new_capacity;
      growth_step_ *= 2;
      ++size_;
      return;
    }
    ::new (static_cast<void*>(buffer_ + size_)) T(value);
    ++size_;
  }

  // Closes the gap by copying each later element one slot down and destroying its old place, which
  // keeps the order. Erasing b from [a, b, c] puts c where b was, so a loop that erases must look
  // at p again before it moves on.
  void erase(T* p) {
    ESL_ASSERT(p >= buffer_ && p < (buffer_ + size_));
    ESL_ASSERT((reinterpret_cast<char*>(p) - reinterpret_cast<char*>(buffer_)) % sizeof(T) == 0);
    if (!(p >= buffer_ && p < buffer_ + size_)) return;
    p->~T();
    T* last = buffer_ + size_;
    for (T* q = p + 1; q < last; ++q) {
      ::new (static_cast<void*>(q - 1)) T(*q);
      q->~T();
    }
    --size_;
  }

  // The buffer and its capacity are kept for the next elements.
  void clear() {
    ESL_Uninitialized::destroy(buffer_, size_);
    size_ = 0;
  }

 private:
  T* buffer_;
  ESL_UINT32 capacity_;
  ESL_UINT32 size_;
  ESL_UINT32 growth_step_;
};

// ---- ESL_Value_Queue ----------------------------------------------------------------------------

// Fixed-capacity ring buffer; push on a full queue returns false.
template <class T>
class ESL_Value_Queue {
 public:
  // tail_ is the slot of the newest value. It starts one step before slot 0 in the ring so that
  // the first push lands there: capacity 4 gives tail_ 3, and (3 + 1) % 4 is 0. A capacity of 0 is
  // reported and becomes 1.
  explicit ESL_Value_Queue(ESL_UINT32 capacity)
      : buffer_(nullptr), head_(0), tail_(capacity ? capacity - 1 : 0), count_(0),
        capacity_(capacity) {
    ESL_ASSERT(capacity_);
    if (!capacity_) tail_ = 0, capacity_ = 1;
    buffer_ = static_cast<T*>(ESL_Malloc_Allocator::allocate(sizeof(T) * capacity_));
  }
  ~ESL_Value_Queue() {
    clear();
    ESL_Malloc_Allocator::deallocate(buffer_);
  }
  ESL_Value_Queue(const ESL_Value_Queue&) = delete;
  ESL_Value_Queue& operator=(const ESL_Value_Queue&) = delete;

  bool empty() const { return count_ == 0; }
  // head_ and tail_ stand in the same relation when the ring is empty and when it is full, so
  // count_ tells the two apart.
  bool full() const { return count_ == capacity_; }
  ESL_UINT32 size() const { return count_; }
  ESL_UINT32 capacity() const { return capacity_; }

  bool push(const T& value) {
    if (full()) return false;
    // tail_ moves only after the copy is built, so a copy that throws leaves the queue as it was.
    const ESL_UINT32 tail = (tail_ + 1) % capacity_;
    ::new (static_cast<void*>(buffer_ + tail)) T(value);
    tail_ = tail;
    ++count_;
    return true;
  }

  // Needs a queue that is not empty. The value stays in its slot until pop destroys it, so copy it
  // first if it is needed longer.
  T& front() {
    ESL_ASSERT(!empty());
    return buffer_[head_];
  }

  void pop() {
    ESL_ASSERT(!empty());
    if (empty()) return;
    buffer_[head_].~T();
    head_ = (head_ + 1) % capacity_;
    --count_;
  }

  void clear() {
    while (!empty()) pop();
  }

 private:
  T* buffer_;
  ESL_UINT32 head_;
  ESL_UINT32 tail_;
  ESL_UINT32 count_;
  ESL_UINT32 capacity_;
};

// A value queue with the lock its users take around every operation.
template <class T>
class ESL_Sync_Value_Queue : public ESL_Value_Queue<T> {
 public:
  explicit ESL_Sync_Value_Queue(ESL_UINT32 capacity) : ESL_Value_Queue<T>(capacity) {}
  // Hold the lock over a test and the steps that depend on it, such as empty() followed by front()
  // and pop(); the base class takes no lock.
  ESL_Critical_Section& lock() { return lock_; }

 private:
  ESL_Critical_Section lock_;
};

// ---- ESL_Hash_Map -------------------------------------------------------------------------------

// h = h * 5 + c over the bytes (signed), 32-bit wrap-around.
inline ESL_UINT32 ESL_hash_string(const char* s) {
  // The text ab gives 97 * 5 + 98 = 583. A byte 0xFF counts as -1 whatever the signedness of char.
  // Null and the empty text both give 0.
  ESL_UINT32 h = 0;
  if (s)
    for (; *s; ++s) h = h * 5u + static_cast<ESL_UINT32>(static_cast<ESL_INT32>(static_cast<signed char>(*s)));
  return h;
}

// Hash of a key: integers, enums and pointers hash to their own value (64-bit values fold their
// halves); strings through ESL_hash_string. Overload ESL_hash_key for other key types.
template <class K>
inline ESL_UINT32 ESL_hash_key(const K& key) {
  // A char pointer used as a key is hashed, and compared by find, as an address and not as text;
  // ESL_String keys go by text.
  if constexpr (std::is_pointer_v<K>) {
    const auto v = reinterpret_cast<std::uintptr_t>(key);
    return static_cast<ESL_UINT32>(v ^ (static_cast<ESL_UINT64>(v) >> 32));
  } else if constexpr (std::is_enum_v<K>) {
    // An enum keeps its low 32 bits and is not folded.
    return static_cast<ESL_UINT32>(key);
  } else {
    static_assert(std::is_integral_v<K>, "overload ESL_hash_key for this key type");
    const auto v = static_cast<ESL_UINT64>(key);
    // The 64-bit key 0x100000002 folds to 1 ^ 2 = 3.
    return sizeof(K) > 4 ? static_cast<ESL_UINT32>(v ^ (v >> 32)) : static_cast<ESL_UINT32>(v);
  }
}
inline ESL_UINT32 ESL_hash_key(const ESL_String& key) { return ESL_hash_string(key.c_str()); }

// Chained hash table with 2^k buckets and nodes from a block cache. Equal keys are not checked:
// find returns the most recently inserted. A map of pointers may own its values (deleting them
// when their entries go).
template <class K, class V>
class ESL_Hash_Map {
 public:
  // A node stays at its address until it is erased, so a pointer from insert or find may be kept
  // that long.
  struct Node {
    K key;
    V value;
    Node* next;
  };

  class iterator {
   public:
    iterator() : bucket_(nullptr), curr_(nullptr), end_(nullptr) {}
    // Moves on to the first bucket in use. In an empty map curr_ stays null, which equals end().
    iterator(Node** bucket, Node** end) : bucket_(bucket), curr_(nullptr), end_(end) {
      while (bucket_ < end_ && !*bucket_) ++bucket_;
      curr_ = bucket_ < end_ ? *bucket_ : nullptr;
    }
    bool valid() const { return curr_ != nullptr; }
    Node& operator*() const {
      ESL_ASSERT(this->curr_);
      return *curr_;
    }
    Node* operator->() const {
      ESL_ASSERT(this->curr_);
      return curr_;
    }
    K& key() const { return (**this).key; }
    V& value() const { return (**this).value; }
    // Reads the current node's next, so step on before erasing the node the iterator stands on.
    iterator& operator++() {
      ESL_ASSERT(curr_);
      if (!curr_) return *this;
      curr_ = curr_->next;
      if (!curr_) {
        for (++bucket_; bucket_ < end_ && !*bucket_; ++bucket_) {
        }
        curr_ = bucket_ < end_ ? *bucket_ : nullptr;
      }
      return *this;
    }
    // Only the node is compared, which is why a default iterator can serve as the end of every
    // map.
    bool operator!=(const iterator& o) const { return curr_ != o.curr_; }
    bool operator==(const iterator& o) const { return curr_ == o.curr_; }

   private:
    Node** bucket_;
    Node* curr_;
    Node** end_;
  };

  // The number of buckets is fixed here for the life of the map; more entries than expected make
  // the chains longer but do no other harm.
  explicit ESL_Hash_Map(ESL_UINT32 expected = 0, bool owns_values = false)
      : bits_(bits_for(expected)), count_(0), buckets_(nullptr),
        cache_(sizeof(Node), alignof(Node)), owns_(owns_values) {
    const std::size_t n = std::size_t(1) << bits_;
    buckets_ = static_cast<Node**>(ESL_Malloc_Allocator::allocate(sizeof(Node*) * n));
    std::memset(buckets_, 0, sizeof(Node*) * n);
  }
  ~ESL_Hash_Map() {
    // The nodes must go back first: cache_ is destroyed after this body and reports pages that are
    // still in use.
    clear();
    ESL_Malloc_Allocator::deallocate(buckets_);
  }
  ESL_Hash_Map(const ESL_Hash_Map&) = delete;
  ESL_Hash_Map& operator=(const ESL_Hash_Map&) = delete;

  ESL_UINT32 size() const { return count_; }
  bool empty() const { return count_ == 0; }
  ESL_UINT32 bucket_count() const { return ESL_UINT32(1) << bits_; }

  ESL_UINT32 bucket_of(const K& key) const {
    const ESL_UINT32 h = ESL_hash_key(key);
    // Multiplies and keeps the top bits_ bits: with 7 bits, key 1 falls in bucket 79 and key 2 in
    // bucket 30. bits_ lies from 1 to 31, so the shift is never the full 32, which would be
    // undefined, and the result is below the bucket count.
    return static_cast<ESL_UINT32>(h * 0x9E370001u) >> (32 - bits_);
  }

  // If the copy throws, the block goes back to the cache and the map is unchanged; an owning map
  // has not taken over the value then.
  Node* insert(const K& key, const V& value) {
    Node* n = static_cast<Node*>(cache_.alloc());
    try {
      ::new (static_cast<void*>(n)) Node{key, value, nullptr};
    } catch (...) {
      cache_.free(n);
      throw;
    }
    Node*& head = buckets_[bucket_of(key)];
    n->next = head;
    head = n;
    ++count_;
    return n;
  }

  // bucket_index is filled in even when the key is not found.
  Node* find(const K& key, ESL_UINT32* bucket_index = nullptr) const {
    const ESL_UINT32 b = bucket_of(key);
    if (bucket_index) *bucket_index = b;
    for (Node* n = buckets_[b]; n; n = n->next)
      if (n->key == key) return n;
    return nullptr;
  }

  // Removes only the newest entry of the key; an older duplicate is then what find returns.
  bool erase(const K& key) {
    Node** link = &buckets_[bucket_of(key)];
    // link is the pointer that leads to n, either the bucket itself or the previous node's next,
    // so the first node of a chain needs no case of its own.
    for (Node* n = *link; n; link = &n->next, n = n->next) {
      if (n->key == key) {
        *link = n->next;
        destroy_node(n);
        --count_;
        return true;
      }
    }
    return false;
  }

  void clear() {
    const std::size_t nb = std::size_t(1) << bits_;
    // Stops once the last entry is gone; the buckets not reached are null already.
    for (std::size_t b = 0; b < nb && count_ > 0; ++b) {
      Node* n = buckets_[b];
      buckets_[b] = nullptr;
      while (n) {
        Node* next = n->next;
        destroy_node(n);
        --count_;
        n = next;
      }
    }
  }

  iterator begin() const { return iterator(buckets_, buckets_ + (std::size_t(1) << bits_)); }
  iterator end() const { return iterator(); }

  bool owns_values() const { return owns_; }

  // Bits for the expected number of entries (0 counts as 100): those of n + n / 5.
  static unsigned bits_for(ESL_UINT32 n) {
    if (n == 0) n = 100;
    // 10 gives 10 + 2 = 12, which takes 4 bits and so 16 buckets; 0 gives 120 and 128 buckets. The
    // sum is 64-bit, so a large n cannot wrap.
    ESL_UINT64 m = ESL_UINT64(n) + n / 5;
    unsigned k = 0;
    while (m) {
      ++k;
      m >>= 1;
    }
    return k > 31 ? 31 : k;
  }

 private:
  void destroy_node(Node* n) {
    // Tested at compile time because delete would not compile for a value that is not a pointer;
    // for such maps owns_ has no effect.
    if constexpr (std::is_pointer_v<V>) {
      if (owns_) delete n->value;
    }
    n->~Node();
    cache_.free(n);
  }

  unsigned bits_;
  ESL_UINT32 count_;
  Node** buckets_;
  ESL_Alloc_Cache cache_;
  bool owns_;
};

// ---- owning pointers ----------------------------------------------------------------------------

template <class T>
class ESL_Auto_Ptr {
 public:
  explicit ESL_Auto_Ptr(T* p = nullptr) : p_(p) {}
  ~ESL_Auto_Ptr() { delete p_; }
  ESL_Auto_Ptr(const ESL_Auto_Ptr&) = delete;
  ESL_Auto_Ptr& operator=(const ESL_Auto_Ptr&) = delete;

  ESL_Auto_Ptr& operator=(T* p) {
    reset(p);
    return *this;
  }
  void reset(T* p = nullptr) {
    // Setting the pointer that is already held does nothing; deleting it would leave p_ dangling.
    if (p != p_) {
      delete p_;
      p_ = p;
    }
  }
  // Gives up ownership.
  T* release() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  T* get() const { return p_; }
  bool is_null() const { return p_ == nullptr; }
  T* operator->() const {
    ESL_ASSERT(get());
    return p_;
  }
  T& operator*() const {
    ESL_ASSERT(get());
    return *p_;
  }

 private:
  T* p_;
};

// Owns a byte buffer allocated with new[].
class ESL_Auto_Array {
 public:
  explicit ESL_Auto_Array(char* p = nullptr) : p_(p) {}
  ~ESL_Auto_Array() { delete[] p_; }
  ESL_Auto_Array(const ESL_Auto_Array&) = delete;
  ESL_Auto_Array& operator=(const ESL_Auto_Array&) = delete;
  char* get() const { return p_; }

 private:
  char* p_;
};

// Owns memory from ESL_Malloc_Allocator.
template <class T>
class ESL_Malloc_Ptr {
 public:
  // Frees the memory without running a destructor, so T must not need one.
  explicit ESL_Malloc_Ptr(T* p = nullptr) : p_(p) {}
  ~ESL_Malloc_Ptr() { ESL_Malloc_Allocator::deallocate(p_); }
  ESL_Malloc_Ptr(const ESL_Malloc_Ptr&) = delete;
  ESL_Malloc_Ptr& operator=(const ESL_Malloc_Ptr&) = delete;
  T* get() const { return p_; }

 private:
  T* p_;
};
