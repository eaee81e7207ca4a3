#include <rpc/rpc.h>

#include <cstdio>
#include <cstring>

#include "BenchRecord.h"

namespace {

struct tr_group {
  int id;
  char* name;
};

struct tr_user {
  int id;
  unsigned int flags;
  int64_t created;
  bool_t active;
  int kind;
  char* login;
  char* full_name;
  char extension[16];
  struct {
    u_int len;
    char* val;
  } key;
  struct {
    u_int len;
    tr_group* val;
  } groups;
};

bool_t xdr_tr_group(XDR* x, tr_group* g) {
  return xdr_int(x, &g->id) && xdr_string(x, &g->name, 64);
}

bool_t xdr_tr_user(XDR* x, tr_user* u) {
  char* ext = u->extension;
  return xdr_int(x, &u->id) && xdr_u_int(x, &u->flags) && xdr_int64_t(x, &u->created) &&
         xdr_bool(x, &u->active) && xdr_enum(x, reinterpret_cast<enum_t*>(&u->kind)) &&
         xdr_string(x, &u->login, 64) && xdr_string(x, &u->full_name, 128) &&
         (x->x_op == XDR_FREE || xdr_string(x, &ext, 16)) &&  // inline text: nothing to free
         xdr_bytes(x, &u->key.val, &u->key.len, 256) &&
         xdr_array(x, reinterpret_cast<char**>(&u->groups.val), &u->groups.len, 64, sizeof(tr_group),
                   reinterpret_cast<xdrproc_t>(xdr_tr_group));
}

tr_user& sample() {
  static tr_user u = [] {
    tr_user v;
    std::memset(&v, 0, sizeof v);
    static char blob[kBlob];
    static tr_group groups[kGroups];
    static char names[kGroups][24];
    v.id = 4711;
    v.flags = 0x13;
    v.created = 1700000000123;
    v.active = 1;
    v.kind = 3;
    v.login = const_cast<char*>("j.random");
    v.full_name = const_cast<char*>("J. Random Administrator");
    std::strcpy(v.extension, "4711");
    for (int i = 0; i < kBlob; ++i) blob[i] = char(i);
    v.key.len = kBlob;
    v.key.val = blob;
    for (int i = 0; i < kGroups; ++i) {
      std::snprintf(names[i], sizeof names[i], "group-%02d-members", i % 100);
      groups[i].id = 100 + i;
      groups[i].name = names[i];
    }
    v.groups.len = kGroups;
    v.groups.val = groups;
    return v;
  }();
  return u;
}

}  // namespace

std::size_t tirpc_encode_sample(char* buf, std::size_t size) {
  XDR x;
  xdrmem_create(&x, buf, static_cast<u_int>(size), XDR_ENCODE);
  bool_t ok = xdr_tr_user(&x, &sample());
  std::size_t n = ok ? xdr_getpos(&x) : 0;
  xdr_destroy(&x);
  return n;
}

bool tirpc_decode_free(char* buf, std::size_t size) {
  XDR x;
  xdrmem_create(&x, buf, static_cast<u_int>(size), XDR_DECODE);
  tr_user u;
  std::memset(&u, 0, sizeof u);
  bool_t ok = xdr_tr_user(&x, &u);
  xdr_destroy(&x);
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_tr_user), reinterpret_cast<char*>(&u));
  return ok;
}
