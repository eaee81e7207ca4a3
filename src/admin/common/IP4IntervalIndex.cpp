#include "IP4IntervalIndex.h"

#include "IPDomainUtils.h"

#include <algorithm>

TIP4Interval IP4Interval(const t_ip_address& first, const t_ip_address& last) {
  return TIP4Interval{IPAddressToIPv4(first), IPAddressToIPv4(last)};
}

QString IP4Interval2String(const TIP4Interval& interval) {
  return QStringLiteral("[%1 - %2]").arg(NumIpAddrToString(interval.low_), NumIpAddrToString(interval.high_));
}

bool IP4IntervalsOverlap(const TIP4Interval& a, const TIP4Interval& b) {
  return !(a.high_ < b.low_ || b.high_ < a.low_);
}

EIPRangeIndexNoKey::EIPRangeIndexNoKey(const TIP4Interval& interval)
    : EIPRangeIndexError(QStringLiteral("The index does not contain the range ") + IP4Interval2String(interval)) {}

EIPRangeIndexNoObject::EIPRangeIndexNoObject(const TIP4Interval& interval)
    : EIPRangeIndexError(QStringLiteral("The object is not in associated with the range ") + IP4Interval2String(interval)) {}

TIP4IntervalGroup::~TIP4IntervalGroup() = default;

// A treap ordered by (low, high), each node keeping the greatest high bound of its subtree.
struct TIP4IntervalIndex::Node {
  TIP4IntervalIndexEntry entry;
  quint32 priority;
  Node* left = nullptr;
  Node* right = nullptr;
};

namespace {
using Node = TIP4IntervalIndex::Node;

int compareKeys(const TIP4Interval& a, const TIP4Interval& b) {
  if (a.low_ != b.low_) return a.low_ < b.low_ ? -1 : 1;
  if (a.high_ != b.high_) return a.high_ < b.high_ ? -1 : 1;
  return 0;
}

void update(Node* n) {
  quint32 m = n->entry.FKey.high_;
  if (n->left) m = std::max(m, n->left->entry.max_high);
  if (n->right) m = std::max(m, n->right->entry.max_high);
  n->entry.max_high = m;
}

// Splits into keys below key and keys at or above it.
void split(Node* n, const TIP4Interval& key, Node*& l, Node*& r) {
  if (!n) {
    l = r = nullptr;
    return;
  }
  if (compareKeys(n->entry.FKey, key) < 0) {
    split(n->right, key, n->right, r);
    l = n;
  } else {
    split(n->left, key, l, n->left);
    r = n;
  }
  update(n);
}

Node* merge(Node* l, Node* r) {
  if (!l) return r;
  if (!r) return l;
  if (l->priority > r->priority) {
    l->right = merge(l->right, r);
    update(l);
    return l;
  }
  r->left = merge(l, r->left);
  update(r);
  return r;
}

Node* insert(Node* root, Node* n) {
  if (!root) return n;
  if (n->priority > root->priority) {
    split(root, n->entry.FKey, n->left, n->right);
    update(n);
    return n;
  }
  if (compareKeys(n->entry.FKey, root->entry.FKey) < 0) root->left = insert(root->left, n);
  else root->right = insert(root->right, n);
  update(root);
  return root;
}

Node* erase(Node* root, const TIP4Interval& key) {
  if (!root) return nullptr;
  const int c = compareKeys(key, root->entry.FKey);
  if (c == 0) {
    Node* rest = merge(root->left, root->right);
    delete root;
    return rest;
  }
  if (c < 0) root->left = erase(root->left, key);
  else root->right = erase(root->right, key);
  update(root);
  return root;
}

void destroy(Node* n) {
  if (!n) return;
  destroy(n->left);
  destroy(n->right);
  delete n;
}

Node* search(Node* n, const TIP4Interval& k) {
  if (!n || n->entry.max_high < k.low_) return nullptr;
  const bool equal = compareKeys(n->entry.FKey, k) == 0;
  if (equal ? n->entry.FList.size() > 1 : IP4IntervalsOverlap(n->entry.FKey, k)) return n;
  if (Node* hit = search(n->left, k)) return hit;
  if (n->entry.FKey.low_ > k.high_) return nullptr;  // every later range starts after k
  return search(n->right, k);
}
}  // namespace

TIP4IntervalIndex::TIP4IntervalIndex() = default;

TIP4IntervalIndex::~TIP4IntervalIndex() { Clear(); }

void TIP4IntervalIndex::Clear() {
  destroy(FRoot);
  FRoot = nullptr;
  FCount = 0;
}

TIP4IntervalIndex::Node* TIP4IntervalIndex::Find(const TIP4Interval& key) const {
  Node* n = FRoot;
  while (n) {
    const int c = compareKeys(key, n->entry.FKey);
    if (c == 0) return n;
    n = c < 0 ? n->left : n->right;
  }
  return nullptr;
}

void TIP4IntervalIndex::AddObject(const TIP4Interval& interval, void* object) {
  if (Node* n = Find(interval)) {
    n->entry.FList.push_back(object);
    return;
  }
  FSeed ^= FSeed << 13;
  FSeed ^= FSeed >> 17;
  FSeed ^= FSeed << 5;
  auto* n = new Node{TIP4IntervalIndexEntry(interval, object), FSeed};
  n->entry.max_high = interval.high_;
  FRoot = insert(FRoot, n);
  ++FCount;
}

void TIP4IntervalIndex::DeleteObject(const TIP4Interval& interval, void* object) {
  Node* n = Find(interval);
  if (!n) throw EIPRangeIndexNoKey(interval);
  auto& list = n->entry.FList;
  auto it = std::find(list.begin(), list.end(), object);
  if (it == list.end()) throw EIPRangeIndexNoObject(interval);
  if (list.size() == 1) {
    FRoot = erase(FRoot, interval);
    --FCount;
  } else {
    list.erase(it);
  }
}

bool TIP4IntervalIndex::IsObjectIndexed(const TIP4Interval& interval, void* object) const {
  Node* n = Find(interval);
  return n && std::find(n->entry.FList.begin(), n->entry.FList.end(), object) != n->entry.FList.end();
}

int TIP4IntervalIndex::GetCount(const TIP4Interval& interval) const {
  Node* n = Find(interval);
  return n ? int(n->entry.FList.size()) : 0;
}

TIP4Interval TIP4IntervalIndex::GetKey(const TIP4Interval& interval) const {
  Node* n = Find(interval);
  return n ? n->entry.FKey : TIP4Interval{0, 0};
}

const std::vector<void*>& TIP4IntervalIndex::GetList(const TIP4Interval& interval) const {
  Node* n = Find(interval);
  if (!n) throw EIPRangeIndexNoKey(interval);
  return n->entry.FList;
}

bool TIP4IntervalIndex::HasIntersection(const TIP4Interval& interval, TIP4IntervalIndexEntry*& entry) {
  Node* n = search(FRoot, interval);
  entry = n ? &n->entry : nullptr;
  return n != nullptr;
}

bool TIP4OneInterval::HasIntersection(const TIP4Interval& interval, TIP4IntervalIndexEntry*& entry) {
  if (!IP4IntervalsOverlap(FEntry.FKey, interval)) return false;
  entry = &FEntry;
  return true;
}

TIP4Intervals& TIP4Intervals::GetInstance() {
  static TIP4Intervals instance;
  return instance;
}

bool TIP4Intervals::HasIntersection(const TIP4Interval& interval, TIP4IntervalIndexEntry*& entry,
                                    TIP4IntervalGroup* replaceWhat, TIP4IntervalGroup* replaceBy) {
  if (!FInitialized) {
    FInitialized = true;
    for (TIP4IntervalGroup* g : FGroups) g->Load();
    FUnloaded.clear();
  }
  while (!FUnloaded.empty()) {
    TIP4IntervalGroup* g = FUnloaded.front();
    FUnloaded.erase(FUnloaded.begin());
    g->Load();
  }
  entry = nullptr;
  for (TIP4IntervalGroup* g : FGroups) {
    TIP4IntervalGroup* asked = g == replaceWhat ? replaceBy : g;
    if (asked && asked->HasIntersection(interval, entry)) return true;
  }
  entry = nullptr;
  return false;
}
