// Intrusive, circular, doubly linked list. Elements embed an ESL_List_Node (as a base class).
#pragma once

#include "esl/ESL_Assert.h"

struct ESL_List_Node {
  ESL_List_Node* prev_;
  ESL_List_Node* next_;

  ESL_List_Node() : prev_(this), next_(this) {}
  ESL_List_Node(const ESL_List_Node&) : prev_(this), next_(this) {}
  ESL_List_Node& operator=(const ESL_List_Node&) { return *this; }

  // True when the node is not in a list.
  bool is_unlinked() const { return next_ == this; }
};

// T derives from ESL_List_Node. The list does not own its elements unless made with owns = true
// (then erase deletes the element).
template <class T>
class ESL_List {
 public:
  class iterator {
   public:
    iterator(ESL_List_Node* curr, ESL_List_Node* end) : curr_(curr), next_(curr->next_), end_(end) {}
    bool valid() const { return curr_ != end_; }
    T* get() const {
      ESL_ASSERT(valid());
      return static_cast<T*>(curr_);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    // Moves to the node that followed the current one when it was reached, so erasing the
    // current node is safe.
    iterator& operator++() {
      curr_ = next_;
      next_ = curr_->next_;
      return *this;
    }
    bool operator!=(const iterator& o) const { return curr_ != o.curr_; }
    bool operator==(const iterator& o) const { return curr_ == o.curr_; }
    ESL_List_Node* node() const { return curr_; }

   private:
    ESL_List_Node* curr_;
    ESL_List_Node* next_;
    ESL_List_Node* end_;
  };

  explicit ESL_List(bool owns = false) : owns_(owns) {}
  ~ESL_List() {
    if (owns_) {
      for (iterator it = begin(); it.valid(); ++it) erase(it);
    } else {
      // Leave the former elements unlinked rather than pointing at a dead head.
      while (!empty()) unlink(head_.next_);
    }
  }
  ESL_List(const ESL_List&) = delete;
  ESL_List& operator=(const ESL_List&) = delete;

  bool empty() const { return head_.next_ == &head_; }
  T* first() const { return empty() ? nullptr : static_cast<T*>(head_.next_); }
  T* last() const { return empty() ? nullptr : static_cast<T*>(head_.prev_); }
  ESL_List_Node* end_node() { return &head_; }

  iterator begin() { return iterator(head_.next_, &head_); }
  iterator end() { return iterator(&head_, &head_); }

  // Links the node in before the head (at the back).
  void push_back(T* element) { link_before(&head_, element); }
  void push_front(T* element) { link_before(head_.next_, element); }

  // Joins the node's neighbours; the node then links to itself.
  static void unlink(ESL_List_Node* node) {
    node->prev_->next_ = node->next_;
    node->next_->prev_ = node->prev_;
    node->prev_ = node->next_ = node;
  }

  void erase(iterator& it) {
    ESL_ASSERT(it.valid());
    if (!it.valid()) return;
    T* element = it.get();
    unlink(element);
    if (owns_) delete element;
  }

  std::size_t size() const {
    std::size_t n = 0;
    for (const ESL_List_Node* p = head_.next_; p != &head_; p = p->next_) ++n;
    return n;
  }

  bool owns() const { return owns_; }

 private:
  static void link_before(ESL_List_Node* pos, ESL_List_Node* node) {
    node->next_ = pos;
    node->prev_ = pos->prev_;
    pos->prev_->next_ = node;
    pos->prev_ = node;
  }

  ESL_List_Node head_;
  bool owns_;
};
