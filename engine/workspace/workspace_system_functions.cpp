/*
 * Ties the codes of the workspace layer's system functions to the handlers that carry them out,
 * and passes the whole table to the dispatch in one call. Nothing registers itself: until that
 * call is made, this code has added no handler. The functions themselves are implemented
 * elsewhere, so a new one needs its handler declared in an included header and a row in the table.
 */
#include "engine/workspace/workspace_system_functions.h"

#include "engine/sysfns/sysfn_dispatch.h"
#include "engine/workspace/component_functions.h"
#include "engine/workspace/native_files.h"
#include "engine/workspace/overlays.h"
#include "engine/workspace/si_commands.h"

namespace {

// The one-argument and two-argument forms of a function have codes of their own. Erasing and
// ⎕NTYPE use a separate handler for each form, whereas both forms of ⎕LIB share quad_lib. The
// table has static lifetime, so its rows stay valid after installation.
constexpr SystemFunctionHandler WORKSPACE_SYSTEM_FUNCTIONS[] = {
    {CODE_QUAD_FCREATE, quad_fcreate},
    {CODE_QUAD_FTIE, quad_ftie},
    {CODE_QUAD_FSTIE, quad_fstie},
    {CODE_QUAD_FUNTIE, quad_funtie},
    {CODE_QUAD_FAPPEND, quad_fappend},
    {CODE_QUAD_FREPLACE, quad_freplace},
    {CODE_QUAD_FREAD, quad_fread},
    {CODE_QUAD_FDROP, quad_fdrop},
    {CODE_QUAD_FDELETE, quad_fdelete},
    {CODE_QUAD_FSIZE, quad_fsize},
    {CODE_QUAD_FRESIZE, quad_fresize},
    {CODE_QUAD_FRDCI, quad_frdci},
    {CODE_QUAD_FCSIZE, quad_fcsize},
    {CODE_QUAD_FRDFI, quad_frdfi},
    {CODE_QUAD_FRDAC, quad_frdac},
    {CODE_QUAD_FSTAC, quad_fstac},
    {CODE_QUAD_FWRITE, quad_fwrite},
    {CODE_QUAD_FHOLD, quad_fhold},
    {CODE_QUAD_FDUP, quad_fdup},
    {CODE_QUAD_FRENAME, quad_frename},
    {CODE_QUAD_FERASE_MONADIC, quad_ferase_monadic},
    {CODE_QUAD_FERASE_DYADIC, quad_ferase_dyadic},
    {CODE_QUAD_FLIB, quad_flib},
    {CODE_QUAD_LIB_MONADIC, quad_lib},
    {CODE_QUAD_LIB_DYADIC, quad_lib},
    {CODE_QUAD_SI, quad_si},
    {CODE_QUAD_FNAMES, quad_fnames},
    {CODE_QUAD_FNUMS, quad_fnums},
    {CODE_QUAD_FERROR, quad_ferror},
    {CODE_QUAD_NTIE, quad_ntie},
    {CODE_QUAD_NCREATE, quad_ncreate},
    {CODE_QUAD_NUNTIE, quad_nuntie},
    {CODE_QUAD_NREAD, quad_nread},
    {CODE_QUAD_NWRITE, quad_nwrite},
    {CODE_QUAD_NREPLACE, quad_nreplace},
    {CODE_QUAD_NAPPEND, quad_nappend},
    {CODE_QUAD_NSIZE, quad_nsize},
    {CODE_QUAD_NRESIZE, quad_nresize},
    {CODE_QUAD_NRENAME, quad_nrename},
    {CODE_QUAD_NERASE_MONADIC, quad_nerase_monadic},
    {CODE_QUAD_NERASE_DYADIC, quad_nerase_dyadic},
    {CODE_QUAD_NLOCK, quad_nlock},
    {CODE_QUAD_NTYPE_MONADIC, quad_ntype_monadic},
    {CODE_QUAD_NTYPE_DYADIC, quad_ntype_dyadic},
    {CODE_QUAD_NNUMS, quad_nnums},
    {CODE_QUAD_NNAMES, quad_nnames},
    {CODE_QUAD_NERROR, quad_nerror},
    {CODE_QUAD_OV_DYADIC, quad_ov_dyadic},
};

}  // namespace

// The array is passed whole, so there is no row count to keep in step.
void install_workspace_system_functions() { install_system_function_handlers(WORKSPACE_SYSTEM_FUNCTIONS); }
