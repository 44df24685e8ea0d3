/*
 * Ties the codes of the object layer's system functions to the routines that serve them, and hands
 * the whole list to the system-function dispatch in one call. The routines come from the headers
 * included here, apart from one small local handler that only raises an error. No state is kept
 * beyond a constant table, so the install call is the single step that makes these functions
 * reachable through that list.
 */
#include "engine/objects/object_system_functions.h"

#include "engine/objects/class_functions.h"
#include "engine/objects/external_objects.h"
#include "engine/objects/member_table.h"
#include "engine/objects/mixins.h"
#include "engine/objects/native_calls.h"
#include "engine/objects/object_functions.h"
#include "engine/objects/shared_variables.h"
#include "engine/objects/sql_host.h"
#include "engine/objects/string_search_function.h"
#include "engine/objects/text_form_functions.h"
#include "engine/runtime/errors.h"
#include "engine/sysfns/sysfn_dispatch.h"

namespace {

// ⎕EVAL asks an object for a value: used alone it has none to ask.
int eval_of_no_object(Workspace* ws) { valence_error(ws); }

// Monadic and dyadic forms have codes of their own where they need different handlers, as with
// CODE_QUAD_NEW_MONADIC and CODE_QUAD_NEW_DYADIC. Several codes share quad_object_value,
// CODE_QUAD_OID and CODE_QUAD_BASE among them, so a change to that handler reaches every function
// listed with it. A code without a suffix may still go to a handler for one valence:
// CODE_QUAD_EXPORT goes to quad_export_dyadic.
constexpr SystemFunctionHandler OBJECT_SYSTEM_FUNCTIONS[] = {
    {CODE_QUAD_SVO_MONADIC, quad_svo_monadic},
    {CODE_QUAD_SVO_DYADIC, quad_svo_dyadic},
    {CODE_QUAD_SVR, quad_svr},
    {CODE_QUAD_SVC_MONADIC, quad_svc_monadic},
    {CODE_QUAD_SVC_DYADIC, quad_svc_dyadic},
    {CODE_QUAD_SVQ, quad_svq},
    {CODE_QUAD_EVAL_MONADIC, eval_of_no_object},
    {CODE_QUAD_NEW_MONADIC, quad_new_monadic},
    {CODE_QUAD_NEW_DYADIC, quad_new_dyadic},
    {CODE_QUAD_MIXIN_DYADIC, quad_mixin_dyadic},
    {CODE_QUAD_SETUP_DYADIC, quad_setup_dyadic},
    {CODE_QUAD_EVAL_DYADIC, quad_eval_dyadic},
    {CODE_QUAD_CALL_DYADIC, quad_call_dyadic},
    {CODE_QUAD_GETCLASS_DYADIC, quad_getclass_dyadic},
    {CODE_QUAD_LE_MONADIC, quad_le_monadic},
    {CODE_QUAD_LE_DYADIC, quad_le_dyadic},
    {CODE_QUAD_EVT, quad_evt},
    {CODE_QUAD_EVN, quad_evn},
    {CODE_QUAD_EVA, quad_eva},
    {CODE_QUAD_THIS, quad_this},
    {CODE_QUAD_NULL, quad_null},
    {CODE_QUAD_OID, quad_object_value},
    {CODE_QUAD_CLASSES, quad_classes},
    {CODE_QUAD_CLASSNAME, quad_object_value},
    {CODE_QUAD_BASE, quad_object_value},
    {CODE_QUAD_PARENT, quad_object_value},
    {CODE_QUAD_HANDLE, quad_object_value},
    {CODE_QUAD_DS, quad_object_value},
    {CODE_QUAD_CHILDREN, quad_object_value},
    {CODE_QUAD_CLASSREF, quad_object_value},
    {CODE_QUAD_DF_MONADIC, quad_df_monadic},
    {CODE_QUAD_CLONE_MONADIC, quad_clone_monadic},
    {CODE_QUAD_CLASS_MONADIC, quad_class_monadic},
    {CODE_QUAD_GETCLASS_MONADIC, quad_getclass_monadic},
    {CODE_QUAD_REPARENT_DYADIC, quad_reparent_dyadic},
    {CODE_QUAD_RECLASS_DYADIC, quad_reclass_dyadic},
    {CODE_QUAD_MIXINS, quad_object_value},
    {CODE_QUAD_MA_MONADIC, quad_ma_monadic},
    {CODE_QUAD_MA_DYADIC, quad_ma_dyadic},
    {CODE_QUAD_RC_DYADIC, quad_rc_dyadic},
    {CODE_QUAD_IC_DYADIC, quad_ic_dyadic},
    {CODE_QUAD_MEMBERS, quad_object_value},
    {CODE_QUAD_STATE_MONADIC, quad_state_monadic},
    {CODE_QUAD_MIXIN_MONADIC, quad_mixin_monadic},
    {CODE_QUAD_UNMIX_MONADIC, quad_unmix_monadic},
    {CODE_QUAD_INSTANCES_MONADIC, quad_instances_monadic},
    {CODE_QUAD_INSTANCES_DYADIC, quad_instances_dyadic},
    {CODE_QUAD_SS_MONADIC, quad_ss_monadic},
    {CODE_QUAD_SS_DYADIC, quad_ss_dyadic},
    {CODE_QUAD_EXPORT, quad_export_dyadic},
    {CODE_QUAD_IMPORT, quad_import_monadic},
    {CODE_QUAD_XML_MONADIC, quad_xml_monadic},
    {CODE_QUAD_XML_DYADIC, quad_xml_dyadic},
    {CODE_QUAD_NA_MONADIC, quad_na_monadic},
    {CODE_QUAD_NA_DYADIC, quad_na_dyadic},
    {CODE_QUAD_SQL_MONADIC, quad_sql_monadic},
    {CODE_QUAD_SQL_DYADIC, quad_sql_dyadic},
};

}  // namespace

// The array is passed without a separate count, so a new row needs no second edit here. It has
// static storage, so its rows stay valid after this returns.
void install_object_system_functions() { install_system_function_handlers(OBJECT_SYSTEM_FUNCTIONS); }
