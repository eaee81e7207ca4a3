/* Configure-time probe: the OpenSSL linked for the tunnel completes, in memory, the one handshake
 * the tunnel speaks (TLS 1.0, anonymous Diffie-Hellman over ffdhe2048, ADH-AES256-SHA). Prints
 * the library's version, or the step that failed, and exits 0 only when the handshake completed. */
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <stdio.h>
#include <string.h>

/* Both contexts offer only this suite, and main compares the negotiated name with the same string.
   tunnel_ctx builds the two ends, a pair of memory BIOs joins them without a socket, and main lets
   them take turns until both finish. */
static const char kSuite[] = "ADH-AES256-SHA";

/* Takes the oldest error off OpenSSL's queue. The result is always 1, so main can return it
   directly as the exit status. */
static int fail(const char* step) {
  char buf[256];
  unsigned long e = ERR_get_error();
  ERR_error_string_n(e, buf, sizeof buf);
  printf("%s: %s failed (%s)\n", OpenSSL_version(OPENSSL_VERSION), step, e ? buf : "no error queued");
  return 1;
}

static SSL_CTX* tunnel_ctx(int server) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_method());
  if (!ctx) return NULL;
  if (!SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION) || !SSL_CTX_set_max_proto_version(ctx, TLS1_VERSION))
    goto bad;
  /* OpenSSL refuses anonymous suites at level 1 and above, so without this the handshake would
     find no usable cipher. */
  SSL_CTX_set_security_level(ctx, 0);
  if (!SSL_CTX_set_cipher_list(ctx, kSuite)) goto bad;
  if (server) {
    EVP_PKEY* params = NULL;
    EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(NULL, "DH", NULL);
    int ok = pctx && EVP_PKEY_paramgen_init(pctx) > 0 && EVP_PKEY_CTX_set_group_name(pctx, "ffdhe2048") > 0 &&
             EVP_PKEY_paramgen(pctx, &params) > 0;
    EVP_PKEY_CTX_free(pctx);
    /* On success the context owns params; on failure it is still ours to free, and may be NULL if
       generation failed. */
    if (!ok || !SSL_CTX_set0_tmp_dh_pkey(ctx, params)) {
      EVP_PKEY_free(params);
      goto bad;
    }
  }
  return ctx;
bad:
  SSL_CTX_free(ctx);
  return NULL;
}

int main(void) {
  /* Must come before any other OpenSSL call, since implicit initialisation would load the system's
     configuration file and let it alter the result. */
  OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG, NULL);
  SSL_CTX* sctx = tunnel_ctx(1);
  if (!sctx) return fail("the server context");
  SSL_CTX* cctx = tunnel_ctx(0);
  if (!cctx) return fail("the client context");
  SSL* s = SSL_new(sctx);
  SSL* c = SSL_new(cctx);
  BIO *cb = NULL, *sb = NULL;
  if (!s || !c || !BIO_new_bio_pair(&cb, 0, &sb, 0)) return fail("the connection objects");
  SSL_set_bio(c, cb, cb);
  SSL_set_bio(s, sb, sb);
  SSL_set_connect_state(c);
  SSL_set_accept_state(s);
  int cdone = 0, sdone = 0;
  /* The client goes first, as the server has nothing to read before its hello. Normally the server
     finishes in the second round and the client in the third; the bound of 64 ends a stalled
     exchange. */
  for (int round = 0; round < 64 && !(cdone && sdone); ++round) {
    if (!cdone) {
      int r = SSL_do_handshake(c);
      if (r == 1) cdone = 1;
      else if (SSL_get_error(c, r) != SSL_ERROR_WANT_READ) return fail("the client handshake");
    }
    if (!sdone) {
      int r = SSL_do_handshake(s);
      if (r == 1) sdone = 1;
      else if (SSL_get_error(s, r) != SSL_ERROR_WANT_READ) return fail("the server handshake");
    }
  }
  if (!cdone || !sdone) return fail("the handshake (no progress)");
  const char* got = SSL_get_cipher_name(c);
  if (SSL_version(c) != TLS1_VERSION || !got || strcmp(got, kSuite) != 0) {
    printf("%s: the handshake agreed on %s, %s\n", OpenSSL_version(OPENSSL_VERSION), SSL_get_version(c),
           got ? got : "no suite");
    return 1;
  }
  printf("%s\n", OpenSSL_version(OPENSSL_VERSION));
  SSL_free(c);
  SSL_free(s);
  SSL_CTX_free(cctx);
  SSL_CTX_free(sctx);
  return 0;
}
