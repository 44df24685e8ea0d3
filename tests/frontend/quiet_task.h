// A front-end task with no interpreter behind it: every query answers its
// empty value and sends nothing.  Tests derive from it to answer the few
// queries they script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/core/task.h"

// Gives tests a concrete APLTask whose overrides ignore their arguments and return at once, so a
// task object can exist without a link or an engine. The one override that keeps anything is
// set_attention; the other setters drop what they get, so a value that was set is not read back.
// The base class still does its own work: the task object tests in task_test.cpp rely on a
// QuietTask joining the task list and leaving it in CloseSession. A derived class overrides just
// the queries its scenario needs.
class QuietTask : public kovawin::APLTask {
public:
    void set_ws_size(double) override {}
    // Stays 0 whatever set_ws_size was given, unlike the remote task, where the session tests read
    // back the size they set.
    double get_ws_size() override { return 0; }
    void supply_input_line(const char*) override {}
    bool ws_not_clear() override { return false; }
    std::string get_workspace_name() override { return {}; }
    std::string get_session_caption() override { return {}; }
    int get_state() override { return 0; }
    int get_print_width() override { return 0; }
    void set_print_width(int) override {}
    int get_index_origin() override { return 0; }
    std::string get_time_format() override { return {}; }
    int get_max_path() override { return 0; }
    std::string get_library_list() override { return {}; }
    void set_mount_table(const char*) override {}
    void set_step_mode(int) override {}
    void set_retain_white_space(bool) override {}
    // Stores 1 or 0 in the base class's field, so a test can see that an attention was asked for;
    // nothing is interrupted, and a later false clears it.
    void set_attention(bool on) override { attention_pending = uint8_t(on); }
    void nop() override {}
    int start_session(const char*) override { return 0; }
    bool poll_r_events() override { return false; }

    NameCount count_names(int) override { return {}; }
    std::string get_text_block(int, int, int) override { return {}; }
    DefinitionText lookup_name(const char*, bool) override { return {}; }
    DefineResult define_from_text(const char*, int, const char*) override { return {}; }
    int fix_definition(const char*, const uint8_t*, int) override { return 0; }
    int set_value(const char*, const uint8_t*) override { return 0; }
    int set_member_value(const char*, int, const uint8_t*) override { return 0; }
    int get_symbol_count() override { return 0; }
    void reset_iteration() override {}
    // Offset 0 stands for no entry, so a walk that stops at 0 ends on its first step, and
    // find_name below answers as for an unknown name.
    uint32_t next_item() override { return 0; }
    uint32_t find_name(const char*) override { return 0; }
    std::string get_item_name(uint32_t) override { return {}; }
    int get_item_class(uint32_t) override { return 0; }
    int get_item_flags(uint32_t) override { return 0; }
    bool can_chart_item(uint32_t) override { return false; }
    bool is_editable(uint32_t) override { return false; }
    bool has_latent_expression() override { return false; }
    std::optional<std::string> get_item_text(uint32_t) override { return std::nullopt; }
    int get_member_attributes(const char*) override { return 0; }
    // The braces value-initialise the result, so its code is whatever a fresh TaskResult starts
    // with; a test that depends on a certain code has to override the query.
    TaskResult<ChangeStamp> get_timestamp(const char*) override { return {}; }
    TaskResult<DefinitionInfo> get_definition_info(const char*, bool) override { return {}; }

    TaskResult<std::vector<int32_t>> get_stop_lines(const char*, int) override { return {}; }
    TaskResult<std::vector<int32_t>> get_stop_lines_from(const char*, int, int) override { return {}; }
    // The session tests expect 0 for a stop that the engine accepted, so a caller that reads 0 as
    // success carries on although nothing was stored.
    int set_stop_line(const char*, int, bool) override { return 0; }
    bool no_current_line() override { return false; }
    // An engaged optional holding an empty string, unlike the nullopt of get_item_text: a caller
    // that tests has_value() sees a text that is present but empty, not a failed query.
    std::optional<std::string> get_si_text(int, bool, bool) override { return std::string(); }

    TaskResult<ArrayCopy> get_value(uint32_t) override { return {}; }
    TaskResult<ArrayCopy> get_value_by_name(const char*) override { return {}; }
    TaskResult<ArrayCopy> get_value_display(const char*, int, int) override { return {}; }
    std::optional<ArrayCopy> get_value_plain(uint32_t) override { return std::nullopt; }
    std::optional<ArrayCopy> get_value_by_name_plain(const char*) override { return std::nullopt; }
    std::optional<ArrayCopy> get_ws_settings(const char*) override { return std::nullopt; }
    ArrayText array_text_form(const uint8_t*, int) override { return {}; }
    uint32_t get_value_type(uint32_t) override { return 0; }
    std::optional<ValueDescription> describe_value(const char*, bool) override { return std::nullopt; }

    std::optional<ArrayCopy> get_value_by_index(uint32_t) override { return std::nullopt; }
    // The remote task answers 68 here when its peer's level is too low; with 0 the code under test
    // does not take that refusal path.
    int create_instance(const char*, const char*) override { return 0; }
    int create_class(const char*, const char*) override { return 0; }
    std::optional<MemberValue> get_member_value(const char*, const char*) override { return std::nullopt; }
    std::optional<ArrayCopy> get_variable(const char*, int) override { return std::nullopt; }
    int set_member_attributes(const char*, int) override { return 0; }
    int set_class_parent_by_name(const char*, const char*) override { return 0; }
    int delete_member(const char*, const char*) override { return 0; }
    TaskResult<std::string> get_instance_info(int) override { return {}; }
    ObjectSerial get_object_serial(int) override { return {}; }
    std::optional<ArrayCopy> list_members(int) override { return std::nullopt; }

    int get_profile_status() override { return 0; }
    int control_profiler(int, int) override { return 0; }
    ProfileTotals get_profile_totals() override { return {}; }
    ProfileState get_profile_state() override { return {}; }
    std::optional<ProfileEntry> get_profile_entry(int) override { return std::nullopt; }
};
