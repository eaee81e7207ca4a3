// Pooled allocation of small objects: instances come from page-sized chunks with a free list
// per chunk. A class opts in by deriving from TGenericPooledObject<Class>; all pooled classes of
// one rounded instance size share a pool unless a class asks for a pool of its own.
#pragma once

#include "AdminKitExport.h"

#include <QtGlobal>

#include <cstddef>
#include <mutex>
#include <new>
#include <typeindex>
#include <typeinfo>
#include <vector>

class VELM_ADMINKIT_EXPORT TObjectPool {
public:
  // Every chunk starts with three 32-bit words: reserved, first free block, blocks in use.
  static constexpr quint32 kHeaderSize = 12;

  TObjectPool(quint32 instanceSize, quint32 instancesPerChunk);
  ~TObjectPool();
  TObjectPool(const TObjectPool&) = delete;
  TObjectPool& operator=(const TObjectPool&) = delete;

  // A free block; throws std::bad_alloc when the system refuses a new chunk.
  void* GetMem();
  // Returns a block; a pointer in no chunk is ignored. An emptied chunk other than the oldest
  // goes back to the system.
  void FreeMem(void* p);

  quint32 InstanceSize() const { return FInstanceSize; }
  quint32 InstancesPerChunk() const { return FInstancesPerChunk; }
  quint32 ChunkSize() const { return FChunkSize; }
  int ChunkCount() const;
  // Block size for an instance size: a multiple of 4, at least 4.
  static quint32 RoundInstanceSize(std::size_t size);

private:
  struct TChunkHeader {
    quint32 Reserved;
    quint32 FirstFree;  // offset of the first free block from the chunk start, 0 when full
    quint32 Occupied;
  };
  mutable std::mutex FGuard;
  std::vector<char*> FChunks;  // newest first
  quint32 FInstanceSize;
  quint32 FInstancesPerChunk;
  quint32 FChunkSize;
};

// Pool look-ups (created on first use, alive until the program ends).
VELM_ADMINKIT_EXPORT TObjectPool* GetClassPool(const std::type_index& cls, std::size_t size, quint32 minInstancesPerChunk);
VELM_ADMINKIT_EXPORT TObjectPool* GetSizePool(std::size_t size);

template <class D>
class TGenericPooledObject {
public:
  // Override in D (as static members) to change the pool.
  static bool UseSeparatePool() { return false; }
  static quint32 MinInstancesPerChunk() { return 1; }

  static TObjectPool* Pool(std::size_t size) {
    return D::UseSeparatePool() ? GetClassPool(std::type_index(typeid(D)), size, D::MinInstancesPerChunk())
                                : GetSizePool(size);
  }
  static void* operator new(std::size_t size) {
    static_assert(alignof(D) <= 4, "pooled blocks are aligned to 4 bytes");
    return Pool(size)->GetMem();
  }
  static void operator delete(void* p, std::size_t size) {
    if (p) Pool(size)->FreeMem(p);
  }
};
