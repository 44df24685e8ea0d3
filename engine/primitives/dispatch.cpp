// Primitive dispatch.  The primitive functions themselves are not part of
// the interpreter yet: every application is refused with NONCE ERROR, at the
// function's token.
#include "engine/primitives/dispatch.h"

#include "engine/core/errors.h"

int prim_monadic_dispatch(uint32_t, uint64_t, Workspace* ws) {
    --ws->tokens_read;
    nonce_error(ws);
}

int prim_dyadic_dispatch(uint32_t, uint64_t, Workspace* ws) {
    --ws->tokens_read;
    nonce_error(ws);
}
