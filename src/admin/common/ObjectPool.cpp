/*
 * Hands out fixed-size blocks from mapped chunks, where the free blocks of a chunk form a linked
 * list through their own first four bytes. GetMem takes the head of such a list and FreeMem pushes
 * a block back, both under the pool's lock. GetClassPool and GetSizePool create pools on demand in
 * one registry, which has its own lock and keeps ownership of the pools it returns.
 */
#include "ObjectPool.h"

#include <cstring>
#include <map>
#include <memory>
#include <sys/mman.h>

quint32 TObjectPool::RoundInstanceSize(std::size_t size) {
  // Size 5 gives 8. The minimum of 4 leaves room for the link stored in a free block.
  const std::size_t rounded = (size + 3) & ~std::size_t(3);
  return quint32(rounded < 4 ? 4 : rounded);
}

TObjectPool::TObjectPool(quint32 instanceSize, quint32 instancesPerChunk) {
  FInstanceSize = RoundInstanceSize(instanceSize);
  if (instancesPerChunk == 0) instancesPerChunk = 1;
  // Rounds the chunk up to whole 4096-byte units, then recounts the blocks to use the slack: size
  // 16 with 1 instance needs 28 bytes, gets 4096 and holds 4084 / 16 = 255 blocks.
  const quint64 raw = quint64(FInstanceSize) * instancesPerChunk + kHeaderSize;
  FChunkSize = quint32((raw + 4095) & ~quint64(4095));
  FInstancesPerChunk = (FChunkSize - kHeaderSize) / FInstanceSize;
}

TObjectPool::~TObjectPool() {
  for (char* c : FChunks) ::munmap(c, FChunkSize);
}

int TObjectPool::ChunkCount() const {
  std::lock_guard lock(FGuard);
  return int(FChunks.size());
}

void* TObjectPool::GetMem() {
  std::lock_guard lock(FGuard);
  char* chunk = nullptr;
  for (char* c : FChunks) {
    if (reinterpret_cast<TChunkHeader*>(c)->FirstFree) {
      chunk = c;
      break;
    }
  }
  if (!chunk) {
    void* mem = ::mmap(nullptr, FChunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) throw std::bad_alloc();
    chunk = static_cast<char*>(mem);
    auto* h = reinterpret_cast<TChunkHeader*>(chunk);
    h->Reserved = 0;
    h->Occupied = 0;
    h->FirstFree = kHeaderSize;
    for (quint32 i = 0; i < FInstancesPerChunk; ++i) {
      const quint32 off = kHeaderSize + i * FInstanceSize;
      // Offset 0 can end the list because the header lies there, never a block.
      const quint32 next = i + 1 < FInstancesPerChunk ? off + FInstanceSize : 0;
      std::memcpy(chunk + off, &next, sizeof next);
    }
    FChunks.insert(FChunks.begin(), chunk);
  }
  auto* h = reinterpret_cast<TChunkHeader*>(chunk);
  char* block = chunk + h->FirstFree;
  quint32 next;
  std::memcpy(&next, block, sizeof next);
  h->FirstFree = next;
  ++h->Occupied;
  // Clears the link and whatever an earlier user left, so callers get zeroed memory.
  std::memset(block, 0, FInstanceSize);
  return block;
}

void TObjectPool::FreeMem(void* p) {
  if (!p) return;
  std::lock_guard lock(FGuard);
  char* cp = static_cast<char*>(p);
  for (size_t i = 0; i < FChunks.size(); ++i) {
    char* c = FChunks[i];
    if (cp < c + kHeaderSize || cp >= c + FChunkSize) continue;
    const quint32 off = quint32(cp - c);
    if ((off - kHeaderSize) % FInstanceSize != 0) return;  // not a block start
    auto* h = reinterpret_cast<TChunkHeader*>(c);
    std::memcpy(cp, &h->FirstFree, sizeof h->FirstFree);
    h->FirstFree = off;
    --h->Occupied;
    // New chunks are inserted in front, so the last position is the oldest chunk; it stays mapped
    // even when empty.
    if (h->Occupied == 0 && i + 1 < FChunks.size()) {
      FChunks.erase(FChunks.begin() + i);
      ::munmap(c, FChunkSize);
    }
    return;
  }
}

namespace {
struct PoolRegistry {
  std::mutex PoolsGuard;
  std::map<std::pair<std::type_index, std::size_t>, std::unique_ptr<TObjectPool>> ClassPools;
  std::map<quint32, std::unique_ptr<TObjectPool>> Pools;
};
PoolRegistry& poolRegistry() {
  static PoolRegistry r;
  return r;
}
}  // namespace

TObjectPool* GetClassPool(const std::type_index& cls, std::size_t size, quint32 minInstancesPerChunk) {
  PoolRegistry& r = poolRegistry();
  std::lock_guard lock(r.PoolsGuard);
  auto& slot = r.ClassPools[{cls, size}];
  // The minimum per chunk counts only in the call that creates the pool; later calls with the same
  // class and size get the existing one.
  if (!slot) slot = std::make_unique<TObjectPool>(quint32(size), minInstancesPerChunk);
  return slot.get();
}

TObjectPool* GetSizePool(std::size_t size) {
  PoolRegistry& r = poolRegistry();
  const quint32 rounded = TObjectPool::RoundInstanceSize(size);
  std::lock_guard lock(r.PoolsGuard);
  auto& slot = r.Pools[rounded];
  if (!slot) slot = std::make_unique<TObjectPool>(rounded, 1);
  return slot.get();
}
