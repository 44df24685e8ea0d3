// The front end's requests on classes and objects (1041-1050, 1052,
// 1057, 1058), served by the objects layer's routines (see
// objects/object_requests.h).
#include "engine/server/request_dispatch.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/objects/object_model.h"
#include "engine/objects/object_requests.h"
#include "engine/server/task_local.h"

namespace {

// Answers the front end's class and object requests. Each serve function takes its arguments from
// the task's link, calls the objects layer, and replies with an integer, a value image or a fixed
// sequence of items. A task without a workspace still gets an answer: the objects layer is not
// called, and a preset code or an absent value is sent instead. The table at the end ties request
// codes to these functions, and object_request_rows hands it to the dispatcher.
constexpr int SUMMARY_TEXTS = 3;

// Returns its own copy of the text. A null item becomes an empty string, because a std::string
// must not be built from a null pointer.
std::string string_item(APLTaskServer& task, unsigned n) {
    const char* text = task.link.get_string_item(n);
    return text ? text : "";
}

// Puts an image as an array item, absent when empty or too large.
void put_image(APLTaskServer& task, const std::vector<uint8_t>& image) {
    // The emptiness test has to come first: value_fits_reply gets only a pointer, with no length
    // to tell it that there is nothing to read.
    bool sent = !image.empty() && value_fits_reply(image.data());
    task.link.put_item(ITEM_ARRAY, sent ? image.data() : nullptr);
}

// The margin leaves room for what travels beside the image, such as the kind in
// serve_get_member_value. The image's size is counted even when put_image then leaves it out.
uint32_t image_reply_size(const std::vector<uint8_t>& image) { return uint32_t(image.size() + REPLY_MARGIN); }

void reply_image(APLTaskServer& task, const std::vector<uint8_t>& image) {
    task.link.begin_reply(image_reply_size(image));
    put_image(task, image);
    task.link.send_reply();
}

void serve_describe_value(APLTaskServer& task) {
    std::string texts[SUMMARY_TEXTS];
    std::string name = string_item(task, 0);
    bool full = task.link.get_int_item(1) != 0;
    // The flag is 1 only when there is a workspace and the description succeeded; the three texts
    // follow only then, so a failure reply holds the flag alone.
    int32_t ok = task.ws && describe_variable(name.c_str(), full, texts, task.ws) ? 1 : 0;
    size_t bytes = 0;
    for (const std::string& t : texts) bytes += t.size();
    task.link.begin_reply(uint32_t(bytes + REPLY_MARGIN));
    task.link.put_item(ITEM_INT32, &ok);
    if (ok)
        for (const std::string& t : texts) task.link.put_item(ITEM_STRING, t.c_str());
    task.link.send_reply();
}

void serve_get_value_by_index(APLTaskServer& task) {
    uint32_t entry = uint32_t(task.link.get_int_item(0));
    reply_image(task, task.ws ? class_member_table_image(entry, task.ws) : std::vector<uint8_t>{});
}

void serve_create_instance(APLTaskServer& task) {
    std::string name = string_item(task, 0), cls = string_item(task, 1);
    // The null test guards the call, and the reply is then an error code. The requests differ in
    // which one: creating an instance or class and setting attributes give ERR_DOMAIN, setting a
    // parent and deleting a member give ERR_VALUE.
    reply_int(task, task.ws ? create_named_instance(name.c_str(), cls.c_str(), task.ws) : int(ERR_DOMAIN));
}

void serve_get_member_value(APLTaskServer& task) {
    std::string cls = string_item(task, 0), member = string_item(task, 1);
    // Preset so that a task without a workspace reports the member as not found, next to an absent
    // value.
    int kind = MEMBER_NOT_FOUND;
    std::vector<uint8_t> image = task.ws ? class_member_value_image(cls.c_str(), member.c_str(), kind, task.ws)
                                         : std::vector<uint8_t>{};
    int32_t kind_item = kind;
    task.link.begin_reply(image_reply_size(image));
    put_image(task, image);
    task.link.put_item(ITEM_INT32, &kind_item);
    task.link.send_reply();
}

void serve_get_variable(APLTaskServer& task) {
    std::string member = string_item(task, 0);
    int64_t n = task.link.get_int_item(1);
    reply_image(task, task.ws ? object_field_image(member.c_str(), n, task.ws) : std::vector<uint8_t>{});
}

// 1046: the attribute bits of a class's own member, for the editors.
void serve_get_name_class(APLTaskServer& task) {
    std::string name = string_item(task, 0);
    // Without a workspace the answer is 0, meaning no attribute bits, and not an error code as in
    // the requests that change something.
    reply_int(task, task.ws ? member_attributes_by_name(name.c_str(), task.ws) : 0);
}

void serve_set_class_parent(APLTaskServer& task) {
    std::string cls = string_item(task, 0), parent = string_item(task, 1);
    reply_int(task, task.ws ? set_class_parent_by_names(cls.c_str(), parent.c_str(), task.ws) : int(ERR_VALUE));
}

void serve_create_class(APLTaskServer& task) {
    std::string cls = string_item(task, 0), parent = string_item(task, 1);
    reply_int(task, task.ws ? create_named_class(cls.c_str(), parent.c_str(), task.ws) : int(ERR_DOMAIN));
}

void serve_delete_member(APLTaskServer& task) {
    std::string cls = string_item(task, 0), member = string_item(task, 1);
    reply_int(task, task.ws ? erase_class_member_by_names(cls.c_str(), member.c_str(), task.ws) : int(ERR_VALUE));
}

void serve_get_instance_info(APLTaskServer& task) {
    // This text and the code -1 are the whole answer when there is no workspace. The reply is
    // begun only after the call, since its size depends on the final text.
    std::string text = "null object";
    int32_t code = task.ws ? describe_object(task.link.get_int_item(0), text, task.ws) : -1;
    task.link.begin_reply(uint32_t(text.size() + REPLY_MARGIN));
    task.link.put_item(ITEM_INT32, &code);
    task.link.put_item(ITEM_STRING, text.c_str());
    task.link.send_reply();
}

void serve_get_object_serial(APLTaskServer& task) {
    uint64_t serial = task.ws ? object_serial(task.link.get_int_item(0), task.ws) : 0;
    // The 64-bit serial travels as two 32-bit items, high half first: 0x100000002 goes out as 1
    // and 2. A half with its top bit set arrives as a negative number, so the receiver must join
    // them as unsigned.
    int32_t high = int32_t(uint32_t(serial >> 32)), low = int32_t(uint32_t(serial));
    task.link.begin_reply(0);
    task.link.put_item(ITEM_INT32, &high);
    task.link.put_item(ITEM_INT32, &low);
    task.link.send_reply();
}

void serve_list_members(APLTaskServer& task) {
    int64_t n = task.link.get_int_item(0);
    // The second item is optional. The count is tested first so that item 1 is not asked for in a
    // message that has only one; the flag is then false.
    bool flag = read_message_header(task.link.receive_buffer).item_count > 1 && task.link.get_int_item(1) != 0;
    reply_image(task, task.ws ? object_field_list_image(n, flag, task.ws) : std::vector<uint8_t>{});
}

// 1047: the member's attributes from the editor.
void serve_assign_variable(APLTaskServer& task) {
    std::string name = string_item(task, 0);
    int attributes = task.link.get_int_item(1);
    reply_int(task, task.ws ? set_member_attributes_by_name(name.c_str(), attributes, task.ws) : int(ERR_DOMAIN));
}

// 1052: every item is sent whatever the code; the value only when asked
// for (absent for none or over the limit).
void serve_get_definition_info(APLTaskServer& task) {
    std::string name = string_item(task, 0);
    bool with_value = task.link.get_int_item(1) != 0;
    DefinitionInfo info;
    uint64_t value = 0;
    int32_t items[10] = {};
    // Item 0 is the result code, where 0 means success; the nine fields fill items 1 to 9.
    items[0] = task.ws ? definition_info(name.c_str(), info, value, task.ws) : int(ERR_VALUE);
    // After a failure the fields go back to their defaults, so nothing half filled in is sent.
    if (items[0] != 0) info = DefinitionInfo{};
    // A code of 0 also proves that the workspace exists, because the code is ERR_VALUE without
    // one; block_image therefore never gets a null workspace here.
    std::vector<uint8_t> image = items[0] == 0 && with_value && value != 0 ? block_image(value, task.ws)
                                                                            : std::vector<uint8_t>{};
    // The order here is the order in the reply, so moving or inserting a field changes what the
    // front end reads. The items array has room for just these nine after the code.
    int32_t fields[] = {info.name_class, info.kind, info.function_flags, info.time, info.date,
                        int32_t(info.object), info.entry_flags, info.editable ? 1 : 0, info.chartable ? 1 : 0};
    std::copy(std::begin(fields), std::end(fields), items + 1);
    task.link.begin_reply(uint32_t(image.size() + info.qualified_name.size() + REPLY_MARGIN));
    for (int32_t& item : items) task.link.put_item(ITEM_INT32, &item);
    task.link.put_item(ITEM_STRING, info.qualified_name.c_str());
    // A request without the value gets 11 items, ten integers and the name. When the value was
    // asked for, put_image is called even if there is none, which marks it absent.
    if (with_value) put_image(task, image);
    task.link.send_reply();
}

// A new request needs both a serve function and a row here that pairs it with its code.
constexpr RequestRow OBJECT_ROWS[] = {
    {REQ_ASSIGN_VARIABLE, serve_assign_variable},
    {REQ_GET_DEFINITION_INFO, serve_get_definition_info},
    {REQ_DESCRIBE_VALUE, serve_describe_value},
    {REQ_GET_VALUE_BY_INDEX, serve_get_value_by_index},
    {REQ_CREATE_INSTANCE, serve_create_instance},
    {REQ_GET_MEMBER_VALUE, serve_get_member_value},
    {REQ_GET_VARIABLE, serve_get_variable},
    {REQ_GET_NAME_CLASS, serve_get_name_class},
    {REQ_SET_CLASS_PARENT, serve_set_class_parent},
    {REQ_DELETE_MEMBER, serve_delete_member},
    {REQ_GET_INSTANCE_INFO, serve_get_instance_info},
    {REQ_GET_OBJECT_SERIAL, serve_get_object_serial},
    {REQ_LIST_MEMBERS, serve_list_members},
    {REQ_CREATE_CLASS, serve_create_class},
};

}  // namespace

RequestFamily object_request_rows() { return OBJECT_ROWS; }
