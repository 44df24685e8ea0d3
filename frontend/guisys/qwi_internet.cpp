// The internet and image classes of the GUI system (see qwi_internet.h).
#include "frontend/guisys/qwi_internet.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QString>
#include <cstring>
#include <functional>
#include <vector>

#include "common/message_format.h"
#include "frontend/app/app_texts.h"
#include "frontend/app/file_services.h"
#include "frontend/app/preferences.h"
#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"
#include "frontend/core/result_codes.h"
#include "frontend/core/task.h"
#include "frontend/guisys/gui_ids.h"
#include "frontend/guisys/gui_values.h"
#include "frontend/guisys/member_routines.h"
#include "frontend/guisys/qwi_picture.h"
#include "frontend/internet/get_mail.h"
#include "frontend/internet/http_client.h"
#include "frontend/internet/image_wand.h"
#include "frontend/internet/send_mail.h"
#include "frontend/internet/socket_core.h"

using namespace kovawin;
using namespace kovawin::internet;

namespace {

// Result codes.
using namespace kovawin::result_codes;
using namespace kovawin::gui_ids;
constexpr int NOT_IN_SYSTEM = 40;

// Limits of texts going in.
constexpr uint32_t TEXT_LIMIT = 999;
// The filters of the Image's open and save dialogs.
constexpr char IMAGE_OPEN_FILTER[] =
    "JPEG (*.jpeg,*.jpg)|*.jpeg;*.jpg|BMP (*.bmp)|*.bmp|GIF (*.gif)|*.gif|ICO (*.ico)|*.ico|PICT (*.pict)|*.pict|"
    "PNG (*.png)|*.png|SVG (*.svg)|*.svg|XPM (*.xpm)|*.xpm|All files|*.*";
constexpr char IMAGE_SAVE_FILTER[] =
    "JPEG (*.jpeg,*.jpg)|*.jpeg;*.jpg|BMP (*.bmp)|*.bmp|EPS (*.eps)|*.eps|GIF (*.gif)|*.gif|ICO (*.ico)|*.ico|"
    "PDF (*.pdf)|*.pdf|PICT (*.pict)|*.pict|PNG (*.png)|*.png|PS (*.ps)|*.ps|SVG (*.svg)|*.svg|XPM (*.xpm)|*.xpm|"
    "All files|*.*";
constexpr uint32_t HTTP_TEXT_LIMIT = 1999;
constexpr uint32_t ATTACHMENT_ROW_LIMIT = 1023;
constexpr uint32_t TRANSFORM_NAME_LIMIT = 199;
// Record layout.
constexpr uint32_t VECTOR_HEADER_BYTES = 16;
constexpr uint32_t MATRIX_HEADER_BYTES = 20;
constexpr uint32_t NESTED_MATRIX_WORD = 0x8000F;
constexpr int MESSAGES_COLUMNS = 7;
constexpr int DEFAULT_COMPOSITE = 3;
// A pending result's room beyond its texts.
constexpr size_t PENDING_MARGIN = 1024;
constexpr char CR = '\r';

uint32_t word_at(const uint8_t* p) {
    uint32_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

void put_word(uint8_t* p, uint32_t w) { std::memcpy(p, &w, sizeof w); }

uint32_t rank_of(const uint8_t* rec) { return (word_at(rec + 8) >> 16) / 4; }
uint8_t type_of(const uint8_t* rec) { return uint8_t(word_at(rec + 8) & 0xFF); }
uint32_t record_bytes(const uint8_t* rec) { return word_at(rec + 4); }

uint32_t element_count(const uint8_t* rec) {
    uint32_t count = 1;
    for (uint32_t axis = 0; axis < rank_of(rec); ++axis) count *= word_at(rec + RECORD_HEADER_BYTES + 4 * axis);
    return count;
}

const uint8_t* item_of(const uint8_t* rec, uint32_t i) {
    return rec + word_at(rec + RECORD_HEADER_BYTES + 4 * rank_of(rec) + 4 * i);
}

// A text value (character scalar, vector or one-row matrix) of at most
// `limit` characters, as UTF-8.
int text_in(const uint8_t* value, uint32_t limit, std::string& text) {
    if (!value) return DOMAIN;
    std::vector<char> buffer(size_t(limit) + 1);
    if (int rc = ArrayToRawString(value, buffer.data(), limit)) return rc;
    text = UnicodeOfApl(buffer.data()).toStdString();
    return OK;
}

// A text of any length.
int long_text_in(const uint8_t* value, std::string& text) {
    if (!value) return DOMAIN;
    return text_in(value, element_count(value), text);
}

// Bytes unchanged: a character scalar or vector whose codes are the bytes.
int bytes_in(const uint8_t* value, std::string& bytes) {
    if (!value || type_of(value) != RECORD_CHAR || rank_of(value) > 1) return DOMAIN;
    uint32_t n = element_count(value);
    const uint8_t* data = value + RECORD_HEADER_BYTES + 4 * rank_of(value);
    bytes.assign(reinterpret_cast<const char*>(data), n);
    return OK;
}

// Room for a result the area lacks: noted so that the request is made
// again with a larger area.
int too_small(QwiObj* object, size_t needed) {
    object->System()->tooLarge = true;
    object->System()->neededSize = int32_t(needed);
    return TOO_SMALL;
}

uint32_t char_vector_bytes(size_t n) { return uint32_t(VECTOR_HEADER_BYTES + ((n + 3) & ~size_t(3))); }

// A character vector whose codes are the bytes given.
int bytes_out(QwiObj* object, uint8_t* area, uint32_t size, std::string_view bytes) {
    uint32_t total = char_vector_bytes(bytes.size());
    if (total > size) return too_small(object, total);
    uint32_t header[4] = {0, total, CHAR_VECTOR_WORD, uint32_t(bytes.size())};
    std::memcpy(area, header, sizeof header);
    if (!bytes.empty()) std::memcpy(area + VECTOR_HEADER_BYTES, bytes.data(), bytes.size());
    return OK;
}

// APL codes of UTF-8 text, with each CR LF one CR when `cr_lines`.
std::string apl_of_utf8(std::string_view utf8, bool cr_lines) {
    std::string text;
    text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (cr_lines && utf8[i] == CR && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
        text += utf8[i];
    }
    return AplOfUnicode(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

int text_out(QwiObj* object, uint8_t* area, uint32_t size, std::string_view utf8, bool cr_lines = false) {
    return bytes_out(object, area, size, apl_of_utf8(utf8, cr_lines));
}

// Records of nested values: each item a whole record.
using Record = std::vector<uint8_t>;

Record made(const std::function<int(uint8_t*, uint32_t)>& make, uint32_t room) {
    Record r(room);
    make(r.data(), room);
    r.resize(record_bytes(r.data()));
    return r;
}

Record int_item(int32_t v) {
    return made([v](uint8_t* p, uint32_t) { return MakeIntegerScalar(p, v); }, 32);
}

Record bool_item(bool b) {
    return made([b](uint8_t* p, uint32_t) { return MakeBooleanScalar(p, b); }, 32);
}

Record chars_item(std::string_view codes) {
    Record r(char_vector_bytes(codes.size()));
    uint32_t header[4] = {0, uint32_t(r.size()), CHAR_VECTOR_WORD, uint32_t(codes.size())};
    std::memcpy(r.data(), header, sizeof header);
    if (!codes.empty()) std::memcpy(r.data() + VECTOR_HEADER_BYTES, codes.data(), codes.size());
    return r;
}

// A nested array of the items, of the shape given (a vector or a matrix).
Record nested(const std::vector<Record>& items, const std::vector<uint32_t>& shape) {
    size_t header = RECORD_HEADER_BYTES + 4 * shape.size() + 4 * items.size();
    size_t total = header;
    for (const Record& item : items) total += item.size();
    Record r(total, 0);
    put_word(r.data() + 4, uint32_t(total));
    put_word(r.data() + 8, shape.size() == 1 ? NESTED_VECTOR_WORD : NESTED_MATRIX_WORD);
    for (size_t axis = 0; axis < shape.size(); ++axis) put_word(r.data() + RECORD_HEADER_BYTES + 4 * axis, shape[axis]);
    size_t at = header;
    for (size_t i = 0; i < items.size(); ++i) {
        put_word(r.data() + RECORD_HEADER_BYTES + 4 * shape.size() + 4 * i, uint32_t(at));
        std::memcpy(r.data() + at, items[i].data(), items[i].size());
        at += items[i].size();
    }
    return r;
}

int record_out(QwiObj* object, uint8_t* area, uint32_t size, const Record& r) {
    if (r.size() > size) return too_small(object, r.size());
    std::memcpy(area, r.data(), r.size());
    return OK;
}

// A method's value left as the System object's pending result.
int pending(QwiObj* object, Record r) {
    QwiSystem* system = object->System();
    std::lock_guard guard(system->lock);
    system->pendingResult = std::move(r);
    system->hasPendingResult = true;
    return OK;
}

int status_pair(uint8_t* area, bool connected, int code) { return MakeIntegerPair(area, connected ? 1 : 0, code); }

// Names of a nested vector of texts.
int names_out(QwiObj* object, uint8_t* area, uint32_t size, const std::vector<std::string>& names) {
    if (names.empty()) return MakeCharVector(area, "", size);
    std::vector<Record> items;
    for (const std::string& name : names) items.push_back(chars_item(apl_of_utf8(name, false)));
    return record_out(object, area, size, nested(items, {uint32_t(items.size())}));
}

// The value of `attachments`: names split at CR, an enclosed text, a
// nested vector of texts, or a character matrix of one name a row.
int attachment_names(const uint8_t* value, std::vector<std::string>& names) {
    if (!value) return DOMAIN;
    names.clear();
    uint8_t type = type_of(value);
    uint32_t rank = rank_of(value);
    if (type == RECORD_NESTED && rank == 0) return attachment_names(item_of(value, 0), names);
    if (type == RECORD_CHAR && rank <= 1) {
        std::string bytes;
        bytes_in(value, bytes);
        if (bytes.empty()) return OK;
        std::string piece;
        for (char c : bytes) {
            if (c == CR) {
                names.push_back(UnicodeOfApl(piece).toStdString());
                piece.clear();
            } else if (piece.size() < TEXT_LIMIT) {
                piece += c;
            }
        }
        names.push_back(UnicodeOfApl(piece).toStdString());
        return OK;
    }
    if (type == RECORD_NESTED && rank == 1) {
        for (uint32_t i = 0; i < element_count(value); ++i) {
            std::string name;
            if (int rc = text_in(item_of(value, i), TEXT_LIMIT, name)) {
                names.clear();
                return rc;
            }
            names.push_back(name);
        }
        return OK;
    }
    if (type == RECORD_CHAR && rank == 2) {
        uint32_t rows = word_at(value + RECORD_HEADER_BYTES), columns = word_at(value + RECORD_HEADER_BYTES + 4);
        const char* data = reinterpret_cast<const char*>(value + MATRIX_HEADER_BYTES);
        for (uint32_t row = 0; row < rows; ++row)
            names.push_back(
                UnicodeOfApl(std::string_view(data + size_t(row) * columns, std::min(columns, ATTACHMENT_ROW_LIMIT)))
                    .toStdString());
        return OK;
    }
    return DOMAIN;
}

SocketTask& socket_task_of(QwiSystem* system) {
    if (!system->sockets) {
        auto made_task = std::make_shared<SocketTask>();
        APLTask* task = system->task;
        made_task->attentionPending = [task] { return task && task->attention_pending && task->attention_armed; };
        system->sockets = made_task;
    }
    return *static_cast<SocketTask*>(system->sockets.get());
}

}  // namespace

namespace {

// A method of the classes here that has no get form, or no set form.
template <class C>
int refuse_get(C&, int, uint8_t*, uint32_t) {
    return DOMAIN;
}
template <class C>
int refuse_set(C&, int, const uint8_t*) {
    return DOMAIN;
}

// The socket's numeric settings by member.
int& socket_number(MSocket& s, int member) {
    return member == MEMBER_TYPE      ? s.type
           : member == MEMBER_TIMEOUT ? s.timeout
           : member == MEMBER_PORT    ? s.port
           : member == MEMBER_FAMILY  ? s.family
                                      : s.protocol;
}

}  // namespace

bool IsInternetClass(int id) { return id >= CLASS_IMAGE && id <= CLASS_HTTP_CLIENT; }

bool ServedOnWorker(int id) { return id >= CLASS_SOCKET && id <= CLASS_HTTP_CLIENT; }

int ConstructInternetObject(int id, APLTask* task, const std::string& name, QwiObj* parent, QwiObj*& object) {
    object = nullptr;
    switch (id) {
        case CLASS_SOCKET: object = new QwiSocket(task, name, parent); return OK;
        case CLASS_SENDMAIL: object = new QwiSendMail(task, name, parent); return OK;
        case CLASS_GETMAIL: object = new QwiGetMail(task, name, parent); return OK;
        case CLASS_HTTP_CLIENT: object = new QwiHTTPClient(task, name, parent); return OK;
        case CLASS_IMAGE: {
            std::string message;
            if (load_image_magick(message) != 0) {
                // The box is shown at every attempt, so that a program that
                // tries again is told again.
                if (!message.empty())
                    QMessageBox::critical(nullptr, QString::fromUtf8(ERROR_CAPTION), QString::fromStdString(message));
                return NOT_IN_SYSTEM;
            }
            auto* image = new QwiImage(task, name, parent);
            if (!image->valid()) {
                delete image;
                return NOT_IN_SYSTEM;
            }
            object = image;
            return OK;
        }
        default: return NOT_SUPPORTED;
    }
}

void PollSockets(QwiSystem* system) {
    if (!system->sockets) return;
    // The GUI thread changes the tree under the lock (a window the user
    // closes, say), so the children are walked under it too.
    std::lock_guard guard(system->lock);
    poll_sockets(socket_task_of(system), [system](MSocket& socket, int event) {
        for (QwiObj* child = system->firstChild; child; child = child->nextSibling)
            if (child->classId == CLASS_SOCKET && &static_cast<QwiSocket*>(child)->socket() == &socket)
                return child->FireEvent(event);
        return 1;
    });
}

// ---------------------------------------------------------------- Socket

QwiSocket::QwiSocket(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object),
      socket_(std::make_unique<MSocket>(socket_task_of(parent_object->System()))) {
    classId = CLASS_SOCKET;
    name = object_name;
}

QwiSocket::~QwiSocket() = default;

const QwiMemberTable& QwiSocket::Members() {
    using M = QwiSocket;
    // "type", "timeout", "port", "family" and "protocol".
    auto number_result = [](M& o, int member, uint8_t* area, uint32_t) {
        return MakeIntegerScalar(area, socket_number(*o.socket_, member));
    };
    auto set_number = IntegerSetter<M>([](M& o, int member, int32_t n) { socket_number(*o.socket_, member) = n; });
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiObj::Members(),
        {
            {MEMBER_HANDLE, MemberType::Integer, IntegerGetter<M>([](M& o) { return o.socket_->socketHandle; }),
             IntegerSetter<M>([](M& o, int32_t n) { return o.socket_->set_handle(n); })},
            {MEMBER_STATUS, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 return MakeIntegerPair(area, o.socket_->socketState, o.socket_->lastSocketError);
             }},
            {MEMBER_TYPE, MemberType::Integer, number_result, set_number},
            {MEMBER_TIMEOUT, MemberType::Integer, number_result, set_number},
            {MEMBER_PORT, MemberType::Integer, number_result, set_number},
            {MEMBER_FAMILY, MemberType::Integer, number_result, set_number},
            {MEMBER_PROTOCOL, MemberType::Integer, number_result, set_number},
            {MEMBER_CLOSE, MemberType::Any, ActionGetter<M>([](M& o) { o.socket_->close(); }), &refuse_set<M>},
            {MEMBER_OPEN, MemberType::Any, &refuse_get<M>,
             [](M& o, int, const uint8_t* value) {
                 if (!value || word_at(value + 8) != NESTED_VECTOR_WORD) return DOMAIN;
                 if (element_count(value) != 2) return LENGTH;
                 std::string host;
                 if (int rc = text_in(item_of(value, 0), TEXT_LIMIT, host)) return rc;
                 int port_number = 0, result = 0;
                 if (int rc = ReadOneInteger(item_of(value, 1), port_number)) return rc;
                 if (int rc = o.socket_->open(host, port_number, result)) return rc;
                 return pending(&o, int_item(result));
             }},
            {MEMBER_SEND, MemberType::Any, &refuse_get<M>,
             [](M& o, int, const uint8_t* value) {
                 std::string bytes;
                 if (int rc = bytes_in(value, bytes)) return rc;
                 int result = 0;
                 if (int rc = o.socket_->send(bytes, result)) return rc;
                 return pending(&o, int_item(result));
             }},
            {MEMBER_LISTEN, MemberType::Any,
             [](M& o, int, uint8_t* area, uint32_t) {
                 int result = 0;
                 if (int rc = o.socket_->listen(result)) return rc;
                 return MakeIntegerScalar(area, result);
             }},
            {MEMBER_ACCEPT, MemberType::Any,
             [](M& o, int, uint8_t* area, uint32_t) {
                 int result = 0;
                 if (int rc = o.socket_->accept(result)) return rc;
                 return MakeIntegerScalar(area, result);
             }},
            {MEMBER_RECEIVE, MemberType::Any,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 std::string data;
                 // Too small an area is asked for again with a larger one.
                 if (size < receive_area_minimum) return too_small(&o, receive_area_minimum);
                 if (int rc = o.socket_->receive(size, data)) return rc;
                 return bytes_out(&o, area, size, data);
             }},
        },
        {EVENT_CONNECT_REQUEST, EVENT_RECEIVE, EVENT_DISCONNECT});
    return table;
}

// ---------------------------------------------------------------- Sendmail

namespace {

bool send_field_of(int member, MailField& field) {
    switch (member) {
        case MEMBER_FROM:
            field = MailField::from;
            return true;
        case MEMBER_TO:
            field = MailField::to;
            return true;
        case MEMBER_CC:
            field = MailField::cc;
            return true;
        case MEMBER_BCC:
            field = MailField::bcc;
            return true;
        case MEMBER_REPLYTO:
            field = MailField::replyto;
            return true;
        case MEMBER_SUBJECT:
            field = MailField::subject;
            return true;
        default: return false;
    }
}

// The server settings both mail classes share; -1 when the member is none
// of them.
int get_server_member(QwiObj* object, const MailServer& server, int member, uint8_t* area, uint32_t size) {
    switch (member) {
        case MEMBER_HOST:
            return text_out(object, area, size, server.host);
        case MEMBER_USER:
            return text_out(object, area, size, server.user);
        // A password is never read back.
        case MEMBER_PASSWORD:
            return MakeCharVector(area, "", size);
        case MEMBER_TIMEOUT:
            return MakeIntegerScalar(area, server.timeoutMs);
        case MEMBER_PORT:
            return MakeIntegerScalar(area, server.port);
        default: return -1;
    }
}

int set_server_member(MailServer& server, int member, const uint8_t* value) {
    switch (member) {
        case MEMBER_HOST:
            return text_in(value, TEXT_LIMIT, server.host);
        case MEMBER_USER:
            return text_in(value, TEXT_LIMIT, server.user);
        case MEMBER_PASSWORD:
            return text_in(value, TEXT_LIMIT, server.password);
        case MEMBER_TIMEOUT:
            return ReadOneInteger(value, server.timeoutMs);
        case MEMBER_PORT:
            return ReadOneInteger(value, server.port);
        default: return -1;
    }
}

}  // namespace

// The routines of the members the two mail classes share: the server
// settings, the connection's status, "open" and "close".
template <class C>
struct MailMembers {
    static int server(C& o, int member, uint8_t* area, uint32_t size) {
        return get_server_member(&o, o.mail_->server, member, area, size);
    }
    static int set_server(C& o, int member, const uint8_t* value) {
        return set_server_member(o.mail_->server, member, value);
    }
    static int status(C& o, int, uint8_t* area, uint32_t) {
        return status_pair(area, o.mail_->connected(), o.mail_->lastMailCode());
    }
    static int open(C& o, int, uint8_t* area, uint32_t) { return MakeIntegerScalar(area, o.mail_->open()); }
    static int close(C& o, int, uint8_t* area, uint32_t) {
        o.mail_->close();
        return MakeEmptyMatrix(area);
    }
};

QwiSendMail::QwiSendMail(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object), mail_(std::make_unique<MSendMail>()) {
    classId = CLASS_SENDMAIL;
    name = object_name;
    mail_->server.certificateFile = Prefs.values.certificate_file;
}

QwiSendMail::~QwiSendMail() = default;

const QwiMemberTable& QwiSendMail::Members() {
    using M = QwiSendMail;
    using Shared = MailMembers<M>;
    auto field_result = [](M& o, int member, uint8_t* area, uint32_t size) {
        MailField field{};
        send_field_of(member, field);
        return text_out(&o, area, size, o.mail_->field(field));
    };
    auto set_field = [](M& o, int member, const uint8_t* value) {
        MailField field{};
        send_field_of(member, field);
        std::string text;
        bool lists = field == MailField::to || field == MailField::cc || field == MailField::bcc;
        if (int e = lists ? long_text_in(value, text) : text_in(value, TEXT_LIMIT, text)) return e;
        return o.mail_->set_field(field, text);
    };
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiObj::Members(),
        {
            {MEMBER_STATUS, MemberType::Integer, &Shared::status},
            {MEMBER_HOST, MemberType::Text, &Shared::server, &Shared::set_server},
            {MEMBER_USER, MemberType::Text, &Shared::server, &Shared::set_server},
            {MEMBER_PASSWORD, MemberType::Text, &Shared::server, &Shared::set_server},
            {MEMBER_TIMEOUT, MemberType::Integer, &Shared::server, &Shared::set_server},
            {MEMBER_ATTACHMENTS, MemberType::Nested,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return names_out(&o, area, size, o.mail_->attachmentNames);
             },
             [](M& o, int, const uint8_t* value) {
                 std::vector<std::string> names;
                 if (int e = attachment_names(value, names)) return e;
                 if (!names.empty() && !o.ServesFileMember()) return NO_MEMORY;
                 o.mail_->attachmentNames = std::move(names);
                 return OK;
             }},
            {MEMBER_BODY, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return text_out(&o, area, size, o.mail_->body, true); },
             [](M& o, int, const uint8_t* value) {
                 std::string text;
                 if (int e = long_text_in(value, text)) return e;
                 o.mail_->body = text;
                 return OK;
             }},
            {MEMBER_FROM, MemberType::Text, field_result, set_field},
            {MEMBER_TO, MemberType::Text, field_result, set_field},
            {MEMBER_CC, MemberType::Text, field_result, set_field},
            {MEMBER_BCC, MemberType::Text, field_result, set_field},
            {MEMBER_REPLYTO, MemberType::Text, field_result, set_field},
            {MEMBER_SUBJECT, MemberType::Text, field_result, set_field},
            {MEMBER_SERVERREPLY, MemberType::Text,
             [](M& o, int, uint8_t* area,
                uint32_t size) { return text_out(&o, area, size, o.mail_->serverreply(), true); }},
            {MEMBER_PORT, MemberType::Integer, &Shared::server, &Shared::set_server},
            {MEMBER_CLEAR, MemberType::Any, ActionGetter<M>([](M& o) { o.mail_->clear(); })},
            {.id = MEMBER_CLOSE, .get = &Shared::close},
            {.id = MEMBER_OPEN, .get = &Shared::open},
            {MEMBER_SENDMESSAGE, MemberType::Any, IntegerGetter<M>([](M& o) { return o.mail_->sendmessage(); })},
        });
    return table;
}

// ---------------------------------------------------------------- Getmail

QwiGetMail::QwiGetMail(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object), mail_(std::make_unique<MGetMail>()) {
    classId = CLASS_GETMAIL;
    name = object_name;
    mail_->server.certificateFile = Prefs.values.certificate_file;
}

QwiGetMail::~QwiGetMail() = default;

int QwiGetMail::Messages(uint8_t* area, uint32_t size) {
    std::vector<MailSummary> rows;
    if (int rc = mail_->messages(rows)) return rc;
    if (rows.empty()) {
        if (MATRIX_HEADER_BYTES > size) return too_small(this, MATRIX_HEADER_BYTES);
        uint32_t header[5] = {0, MATRIX_HEADER_BYTES, CHAR_MATRIX_WORD, 0, MESSAGES_COLUMNS};
        std::memcpy(area, header, sizeof header);
        return OK;
    }
    std::vector<Record> items;
    for (const MailSummary& row : rows) {
        items.push_back(chars_item(apl_of_utf8(row.from, false)));
        items.push_back(chars_item(apl_of_utf8(row.to, false)));
        items.push_back(chars_item(apl_of_utf8(row.date, false)));
        items.push_back(chars_item(apl_of_utf8(row.subject, false)));
        items.push_back(int_item(row.size));
        items.push_back(bool_item(row.multipartMixed));
        items.push_back(chars_item(apl_of_utf8(row.id, false)));
    }
    return record_out(this, area, size, nested(items, {uint32_t(rows.size()), MESSAGES_COLUMNS}));
}

const QwiMemberTable& QwiGetMail::Members() {
    using M = QwiGetMail;
    using Shared = MailMembers<M>;
    // The parts of the message read last, each a text.
    auto message_text = [](M& o, int member, uint8_t* area, uint32_t size) {
        MGetMail& m = *o.mail_;
        switch (member) {
            case MEMBER_BODY:
                return text_out(&o, area, size, m.body(), true);
            case MEMBER_HTML:
                return text_out(&o, area, size, m.html(), true);
            case MEMBER_FROM:
                return text_out(&o, area, size, m.from());
            case MEMBER_TO:
                return text_out(&o, area, size, m.to());
            case MEMBER_CC:
                return text_out(&o, area, size, m.cc());
            case MEMBER_REPLYTO:
                return text_out(&o, area, size, m.replyto());
            case MEMBER_DATE:
                return text_out(&o, area, size, m.date());
            case MEMBER_HEADER:
                return text_out(&o, area, size, m.header(), true);
            case MEMBER_ID:
                return text_out(&o, area, size, m.id());
            case MEMBER_SUBJECT:
                return text_out(&o, area, size, m.subject());
            default: return text_out(&o, area, size, m.serverreply(), true);
        }
    };
    // "getmessage", "getsummary" and "deletemessage": by message number.
    auto numbered = IntegerSetter<M>([](M& o, int member, int32_t n) {
        MGetMail& m = *o.mail_;
        if (member == MEMBER_GETMESSAGE) m.mayWriteFiles = o.ServesFileMember();
        return member == MEMBER_GETMESSAGE   ? m.getmessage(n)
               : member == MEMBER_GETSUMMARY ? m.getsummary(n)
                                             : m.deletemessage(n);
    });
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiObj::Members(),
        {
            {MEMBER_SIZE, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) { return MakeIntegerScalar(area, o.mail_->size()); }},
            {MEMBER_COUNT_PROPERTY, MemberType::Integer,
             IntegerGetter<M>([](M& o) { return o.mail_->count(); })},
            {MEMBER_STATUS, MemberType::Integer, &Shared::status},
            {MEMBER_HOST, MemberType::Text, &Shared::server, &Shared::set_server},
            {MEMBER_USER, MemberType::Text, &Shared::server, &Shared::set_server},
            {MEMBER_PASSWORD, MemberType::Text, &Shared::server, &Shared::set_server},
            {MEMBER_TIMEOUT, MemberType::Integer, &Shared::server, &Shared::set_server},
            {MEMBER_DELETEONREAD, MemberType::Boolean,
             BooleanGetter<M>([](M& o) { return o.mail_->deleteOnRead; }),
             BooleanSetter<M>([](M& o, bool on) { o.mail_->deleteOnRead = on; })},
            {MEMBER_PATH, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return text_out(&o, area, size, o.mail_->savePath); },
             [](M& o, int, const uint8_t* value) { return text_in(value, TEXT_LIMIT, o.mail_->savePath); }},
            {MEMBER_ATTACHMENTS, MemberType::Nested,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 return names_out(&o, area, size, o.mail_->attachments());
             }},
            {MEMBER_BODY, MemberType::Text, message_text},
            {MEMBER_HTML, MemberType::Text, message_text},
            {MEMBER_FROM, MemberType::Text, message_text},
            {MEMBER_TO, MemberType::Text, message_text},
            {MEMBER_CC, MemberType::Text, message_text},
            {MEMBER_REPLYTO, MemberType::Text, message_text},
            {MEMBER_DATE, MemberType::Text, message_text},
            {MEMBER_HEADER, MemberType::Text, message_text},
            {MEMBER_ID, MemberType::Text, message_text},
            {MEMBER_SUBJECT, MemberType::Text, message_text},
            {MEMBER_MESSAGES, MemberType::Any,
             [](M& o, int, uint8_t* area, uint32_t size) { return o.Messages(area, size); }},
            {MEMBER_SERVERREPLY, MemberType::Text, message_text},
            {MEMBER_PORT, MemberType::Integer, &Shared::server, &Shared::set_server},
            {.id = MEMBER_CLOSE, .get = &Shared::close},
            {.id = MEMBER_OPEN, .get = &Shared::open},
            {MEMBER_RESET, MemberType::Any,
             [](M& o, int, uint8_t* area, uint32_t) {
                 if (int e = o.mail_->reset()) return e;
                 return MakeEmptyMatrix(area);
             }},
            {MEMBER_GETMESSAGE, MemberType::Any, nullptr, numbered},
            {MEMBER_GETSUMMARY, MemberType::Any, nullptr, numbered},
            {MEMBER_DELETEMESSAGE, MemberType::Any, nullptr, numbered},
        });
    return table;
}

// ---------------------------------------------------------------- HTTPClient

QwiHTTPClient::QwiHTTPClient(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object), http_(std::make_unique<MHTTPClient>()) {
    classId = CLASS_HTTP_CLIENT;
    name = object_name;
    http_->certificateFile = Prefs.values.certificate_file;
}

QwiHTTPClient::~QwiHTTPClient() = default;

const QwiMemberTable& QwiHTTPClient::Members() {
    using M = QwiHTTPClient;
    // "get", "post" and "head": the answer {code, content type, body} is
    // the pending result.
    auto request = [](M& o, int member, const uint8_t* value) {
        MHTTPClient& h = *o.http_;
        std::string address;
        if (int rc = text_in(value, HTTP_TEXT_LIMIT, address)) return rc;
        HttpResult r = member == MEMBER_GET    ? h.get(address)
                       : member == MEMBER_POST ? h.post(address)
                                               : h.head(address);
        Record body = r.isText ? chars_item(apl_of_utf8(r.body, false)) : chars_item(r.body);
        Record type = chars_item(apl_of_utf8(r.contentType, false));
        if (body.size() + type.size() + PENDING_MARGIN > size_t(INT32_MAX)) return NO_MEMORY;
        return pending(&o, nested({int_item(r.code), type, body}, {3}));
    };
    static const QwiMemberTable table = QwiMemberTable::Of<M>(
        &QwiObj::Members(),
        {
            {MEMBER_STYLE, MemberType::Integer, IntegerGetter<M>([](M& o) { return o.http_->style(); }),
             IntegerSetter<M>([](M& o, int32_t n) { o.http_->set_style(n); })},
            {MEMBER_STATUS, MemberType::Integer,
             [](M& o, int, uint8_t* area, uint32_t) {
                 return status_pair(area, o.http_->connected(), o.http_->lastHttpError());
             }},
            {MEMBER_USER, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return text_out(&o, area, size, o.http_->user); },
             [](M& o, int, const uint8_t* value) { return text_in(value, HTTP_TEXT_LIMIT, o.http_->user); }},
            // A password is never read back.
            {MEMBER_PASSWORD, MemberType::Text,
             [](M&, int, uint8_t* area, uint32_t size) { return MakeCharVector(area, "", size); },
             [](M& o, int, const uint8_t* value) { return text_in(value, HTTP_TEXT_LIMIT, o.http_->password); }},
            {MEMBER_TIMEOUT, MemberType::Integer, IntegerGetter<M>([](M& o) { return o.http_->timeoutMs; }),
             [](M& o, int, const uint8_t* value) { return ReadOneInteger(value, o.http_->timeoutMs); }},
            {MEMBER_HEADER, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return text_out(&o, area, size, o.http_->header(), true); }},
            {MEMBER_SERVERREPLY, MemberType::Text,
             [](M& o, int, uint8_t* area,
                uint32_t size) { return text_out(&o, area, size, o.http_->serverreply(), true); }},
            {MEMBER_PROXY, MemberType::Nested,
             [](M& o, int, uint8_t* area, uint32_t size) {
                 MHTTPClient& h = *o.http_;
                 return record_out(&o, area, size,
                                   nested({chars_item(apl_of_utf8(h.proxyHost, false)), int_item(h.proxyPort)}, {2}));
             },
             [](M& o, int, const uint8_t* value) {
                 MHTTPClient& h = *o.http_;
                 if (!value) return DOMAIN;
                 if (element_count(value) == 0 && rank_of(value) == 1) {
                     h.proxyHost.clear();
                     h.proxyPort = 0;
                     return OK;
                 }
                 if (word_at(value + 8) != NESTED_VECTOR_WORD) return DOMAIN;
                 if (element_count(value) != 2) return LENGTH;
                 std::string host;
                 int port = 0;
                 if (int rc = text_in(item_of(value, 0), HTTP_TEXT_LIMIT, host)) return rc;
                 if (int rc = ReadOneInteger(item_of(value, 1), port)) return rc;
                 h.proxyHost = host;
                 h.proxyPort = port;
                 return OK;
             }},
            {MEMBER_REFERRER, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return text_out(&o, area, size, o.http_->referrer); },
             [](M& o, int, const uint8_t* value) { return text_in(value, HTTP_TEXT_LIMIT, o.http_->referrer); }},
            {MEMBER_COOKIE, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return text_out(&o, area, size, o.http_->cookie(), true); }},
            {MEMBER_URL, MemberType::Text,
             [](M& o, int, uint8_t* area, uint32_t size) { return text_out(&o, area, size, o.http_->url()); }},
            {MEMBER_GET, MemberType::Any, nullptr, request},
            {MEMBER_POST, MemberType::Any, nullptr, request},
            {MEMBER_HEAD, MemberType::Any, nullptr, request},
        });
    return table;
}

// ---------------------------------------------------------------- Image

namespace {

int float_numbers(const uint8_t* value, std::vector<double>& numbers, uint32_t first) {
    numbers.clear();
    uint32_t n = element_count(value);
    for (uint32_t i = first; i < n; ++i) {
        bool error = false;
        double d = type_of(value) == RECORD_NESTED ? GetArrayElementAsFloat(0, item_of(value, i), &error)
                                                 : GetArrayElementAsFloat(i, value, &error);
        if (error) return DOMAIN;
        numbers.push_back(d);
    }
    return OK;
}

// The wand's pixels (0x00BBGGRR, row by row) as a bitmap and back.
QImage image_of_pixels(int rows, int columns, const std::vector<uint32_t>& pixels) {
    QImage image(columns, rows, QImage::Format_RGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < rows; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < columns; ++x) {
            uint32_t p = pixels[size_t(y) * size_t(columns) + size_t(x)];
            line[x] = qRgb(int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF));
        }
    }
    return image;
}

std::vector<uint32_t> pixels_of_image(const QImage& from) {
    QImage image = from.convertToFormat(QImage::Format_RGB32);
    int rows = image.height(), columns = image.width();
    std::vector<uint32_t> pixels(size_t(rows) * size_t(columns));
    for (int y = 0; y < rows; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < columns; ++x)
            pixels[size_t(y) * size_t(columns) + size_t(x)] =
                uint32_t(qRed(line[x])) | uint32_t(qGreen(line[x])) << 8 | uint32_t(qBlue(line[x])) << 16;
    }
    return pixels;
}

}  // namespace

QwiImage::QwiImage(APLTask* owner, const std::string& object_name, QwiObj* parent_object)
    : QwiObj(owner, parent_object), wand_(std::make_unique<ImageWand>()) {
    classId = CLASS_IMAGE;
    name = object_name;
    if (parent_object && parent_object->classId == CLASS_PICTURE) {
        picture_ = static_cast<QwiPicture*>(parent_object);
        picture_->imageSource = this;
    }
}

QwiImage::~QwiImage() {
    if (picture_ && picture_->imageSource == this) picture_->imageSource = nullptr;
}

void QwiImage::MarkChanged() {
    changed = true;
    if (picture_) picture_->ImageSourceChanged();
}

// Drawing not yet written back goes into the image first.
bool QwiImage::CopyToBitmap(QImage& bitmap) {
    if (SyncFromDrawing() != OK) return false;
    int rows = wand_->height(), columns = wand_->width();
    std::vector<uint32_t> pixels;
    if (rows < 1 || columns < 1 || wand_->pixels(pixels) != OK) return false;
    QImage image = image_of_pixels(rows, columns, pixels);
    if (image.isNull()) return false;
    bitmap = image;
    return true;
}

bool QwiImage::valid() const { return wand_->valid(); }

// The current image goes to the clipboard as a bitmap.
int QwiImage::Copy() {
    int rows = wand_->height(), columns = wand_->width();
    std::vector<uint32_t> pixels;
    if (rows < 1 || columns < 1) return DOMAIN;
    if (int rc = wand_->pixels(pixels)) return rc;
    QImage image = image_of_pixels(rows, columns, pixels);
    if (image.isNull()) return NO_MEMORY;
    QGuiApplication::clipboard()->setImage(image);
    return OK;
}

// The clipboard's bitmap becomes the image (or is added to the images
// when `style` keeps them); nothing happens when it holds none.
int QwiImage::Paste() {
    QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull()) return OK;
    return wand_->set_pixels(image.height(), image.width(), pixels_of_image(image));
}

// Runs drawing commands on the bitmap copy of the current image, made from
// the image at the first command after the image last changed.
int QwiImage::Draw(int member, const uint8_t* value) {
    if (!drawing_pending_) {
        int rows = wand_->height(), columns = wand_->width();
        std::vector<uint32_t> pixels;
        if (int rc = wand_->pixels(pixels)) return rc;
        drawing_ = image_of_pixels(rows, columns, pixels);
        if (rows > 0 && columns > 0 && drawing_.isNull()) return NO_MEMORY;
        drawing_pending_ = true;
    }
    if (!draw_) {
        DrawOwner& owner = *this;
        draw_ = std::make_unique<QwiDraw>(owner, &canvas_);
    }
    QPainter painter;
    if (!drawing_.isNull()) painter.begin(&drawing_);
    canvas_.SetPainter(painter.isActive() ? &painter : nullptr);
    int rc = SetDrawMember(*this, member, value);
    canvas_.SetPainter(nullptr);
    return rc;
}

// Writes a pending drawing into the current image.
int QwiImage::SyncFromDrawing() {
    if (!drawing_pending_) return OK;
    drawing_pending_ = false;
    QImage drawn = std::move(drawing_);
    drawing_ = QImage();
    if (drawn.isNull()) return OK;
    return wand_->write_pixels(pixels_of_image(drawn));
}

int QwiImage::Transform(const uint8_t* value) {
    std::string name;
    std::vector<double> numbers;
    bool has_numbers = false;
    if (type_of(value) == RECORD_CHAR && rank_of(value) <= 1) {
        if (int rc = text_in(value, TRANSFORM_NAME_LIMIT, name)) return rc;
    } else if (word_at(value + 8) == NESTED_VECTOR_WORD && element_count(value) > 0) {
        if (int rc = text_in(item_of(value, 0), TRANSFORM_NAME_LIMIT, name)) return rc;
        if (int rc = float_numbers(value, numbers, 1)) return rc;
        has_numbers = true;
    } else {
        return DOMAIN;
    }
    return wand_->transform(name, numbers, has_numbers);
}

int QwiImage::Overlay(const uint8_t* value) {
    if (rank_of(value) > 1) return RANK;
    bool is_text = type_of(value) == RECORD_CHAR;
    uint32_t n = rank_of(value) == 0 ? 1 : element_count(value);
    int offsets[2] = {0, 0};
    int composite = DEFAULT_COMPOSITE;
    const uint8_t* source = value;
    if (!is_text && rank_of(value) == 1) {
        if (n > 4) return LENGTH;
        // The offsets are in the object's units: the first goes along the
        // image's width, the second along its height.
        double scale[2] = {1, 1};
        GetScaleFactors(scale[0], scale[1], false);
        for (uint32_t i = 1; i < n; ++i) {
            double d = 0;
            bool error = false;
            d = type_of(value) == RECORD_NESTED ? GetArrayElementAsFloat(0, item_of(value, i), &error)
                                              : GetArrayElementAsFloat(i, value, &error);
            if (error) return DOMAIN;
            if (i < 3) offsets[i - 1] = int(d * scale[i - 1]);
            else composite = int(d);
        }
        source = type_of(value) == RECORD_NESTED ? item_of(value, 0) : value;
    }
    if (type_of(source) == RECORD_CHAR) {
        std::string file;
        if (int rc = long_text_in(source, file)) return rc;
        int x = offsets[0], y = offsets[1];
        if (file.empty())
            return AskForFile(false, [this, x, y, composite](const std::string& chosen) {
                if (int rc = OverlayFile(chosen, x, y, composite)) return rc;
                MarkChanged();
                return OK;
            });
        return OverlayFile(file, x, y, composite);
    }
    const ImageWand* from = nullptr;
    {
        bool error = false;
        int handle = int(GetArrayElement(0, source, 7, &error));
        if (error) return DOMAIN;
        from = ImageWand::from_handle(handle);
        // Only an Image of this task may be the source.
        QwiImage* owner = nullptr;
        std::function<bool(QwiObj*)> ours = [&](QwiObj* o) {
            for (QwiObj* c = o->firstChild; c; c = c->nextSibling) {
                if (c->classId == CLASS_IMAGE && static_cast<QwiImage*>(c)->wand_.get() == from) {
                    owner = static_cast<QwiImage*>(c);
                    return true;
                }
                if (ours(c)) return true;
            }
            return false;
        };
        if (!from || !ours(System())) return DOMAIN;
        if (int rc = owner->SyncFromDrawing()) return rc;
    }
    return wand_->overlay(*from, offsets[0], offsets[1], composite);
}

// The image of a file laid over the current one.
int QwiImage::OverlayFile(const std::string& file, int x, int y, int composite) {
    if (!ServesFileMember()) return NO_MEMORY;
    ImageWand loaded;
    if (!loaded.valid()) return NO_MEMORY;
    if (!IsReadableFileName(file)) return image_domain_error;
    if (int rc = loaded.load(file)) return rc;
    return wand_->overlay(loaded, x, y, composite);
}

template <class Read>
int QwiImage::Reads(Read read) {
    if (int rc = SyncFromDrawing()) return rc;
    return read(*wand_);
}

template <class Change>
int QwiImage::Changes(const uint8_t* value, bool marks, Change change) {
    if (!value) return DOMAIN;
    if (int rc = SyncFromDrawing()) return rc;
    int rc = change(*wand_);
    if (rc == OK && marks) MarkChanged();
    return rc;
}

const QwiMemberTable& QwiImage::Members() {
    using M = QwiImage;
    // "bitmapsize" and "imagesize": height and width in the object's units.
    auto extent = [](M& o, int, uint8_t* area, uint32_t size) {
        return o.Reads([&](ImageWand& w) {
            double x = 1, y = 1;
            o.GetScaleFactors(x, y, false);
            double hw[2] = {w.height() / y, w.width() / x};
            return MakeFloatVector(area, hw, 2, size);
        });
    };
    auto set_extent = [](M& o, int, const uint8_t* value) {
        return o.Changes(value, true, [&](ImageWand& w) {
            std::vector<double> hw;
            if (int rc = float_numbers(value, hw, 0)) return rc;
            if (hw.size() != 2) return LENGTH;
            double x = 1, y = 1;
            o.GetScaleFactors(x, y, false);
            return w.scale(int(hw[1] * x), int(hw[0] * y));
        });
    };
    // "file" and "load" read a file, "save" writes one; an empty name asks
    // for it.
    auto set_file = [](M& o, int member, const uint8_t* value) {
        return o.Changes(value, member != MEMBER_SAVE, [&](ImageWand&) {
            std::string file;
            if (int rc = text_in(value, TEXT_LIMIT, file)) return rc;
            if (file.empty())
                return o.AskForFile(member == MEMBER_SAVE, [&o, member](const std::string& chosen) {
                    if (int rc = o.LoadOrSave(member, chosen)) return rc;
                    if (member != MEMBER_SAVE) o.MarkChanged();
                    return OK;
                });
            return o.LoadOrSave(member, file);
        });
    };
    static const QwiMemberTable table =
        QwiMemberTable::Of<M>(&QwiObj::Members(), {
                                                      {MEMBER_STYLE, MemberType::Integer,
                                                       [](M& o, int, uint8_t* area, uint32_t) {
                                                           return o.Reads([&](ImageWand& w) {
                                                               return MakeIntegerScalar(area, w.keepImages ? 1 : 0);
                                                           });
                                                       },
                                                       [](M& o, int, const uint8_t* value) {
                                                           return o.Changes(value, false, [&](ImageWand& w) {
                                                               int n = 0;
                                                               if (int rc = ReadOneInteger(value, n)) return rc;
                                                               w.keepImages = (n & 1) != 0;
                                                               return OK;
                                                           });
                                                       }},
                                                      {MEMBER_FILE, MemberType::Text,
                                                       [](M& o, int, uint8_t* area, uint32_t size) {
                                                           return o.Reads([&](ImageWand& w) {
                                                               return text_out(&o, area, size, w.file());
                                                           });
                                                       },
                                                       set_file},
                                                      {MEMBER_HANDLE, MemberType::Integer,
                                                       [](M& o, int, uint8_t* area, uint32_t) {
                                                           return o.Reads([&](ImageWand& w) {
                                                               return MakeIntegerScalar(area, w.handle());
                                                           });
                                                       }},
                                                      {MEMBER_BITMAP, MemberType::Integer,
                                                       [](M& o, int, uint8_t* area, uint32_t size) {
                                                           return o.Reads([&](ImageWand& w) {
                                                               uint32_t rows = uint32_t(w.height()),
                                                                        columns = uint32_t(w.width());
                                                               uint64_t total =
                                                                   MATRIX_HEADER_BYTES + uint64_t(4) * rows * columns;
                                                               if (total > size) return too_small(&o, size_t(total));
                                                               std::vector<uint32_t> pixels;
                                                               if (rows && columns)
                                                                   if (int rc = w.pixels(pixels)) return rc;
                                                               uint32_t header[5] = {0, uint32_t(total),
                                                                                     INT_MATRIX_WORD, rows, columns};
                                                               std::memcpy(area, header, sizeof header);
                                                               // An empty image has no pixels to copy (and no storage
                                                               // to copy from).
                                                               if (!pixels.empty())
                                                                   std::memcpy(area + MATRIX_HEADER_BYTES,
                                                                               pixels.data(), 4 * pixels.size());
                                                               return OK;
                                                           });
                                                       },
                                                       [](M& o, int, const uint8_t* value) {
                                                           return o.Changes(value, true, [&](ImageWand& w) {
                                                               if (rank_of(value) != 2) return DOMAIN;
                                                               uint32_t rows = word_at(value + RECORD_HEADER_BYTES);
                                                               uint32_t columns =
                                                                   word_at(value + RECORD_HEADER_BYTES + 4);
                                                               std::vector<uint32_t> pixels(size_t(rows) * columns);
                                                               for (size_t i = 0; i < pixels.size(); ++i) {
                                                                   bool error = false;
                                                                   pixels[i] = uint32_t(
                                                                       GetArrayElement(uint32_t(i), value, 7, &error));
                                                                   if (error) return DOMAIN;
                                                               }
                                                               return w.set_pixels(int(rows), int(columns), pixels);
                                                           });
                                                       }},
                                                      {MEMBER_BITMAPSIZE, MemberType::Number, extent, set_extent},
                                                      {MEMBER_IMAGESIZE, MemberType::Number, extent, set_extent},
                                                      {MEMBER_IMAGEINDEX, MemberType::Integer,
                                                       [](M& o, int, uint8_t* area, uint32_t) {
                                                           return o.Reads([&](ImageWand& w) {
                                                               return MakeIntegerScalar(area, w.image_index());
                                                           });
                                                       },
                                                       [](M& o, int, const uint8_t* value) {
                                                           return o.Changes(value, true, [&](ImageWand& w) {
                                                               int n = 0;
                                                               if (int rc = ReadOneInteger(value, n)) return rc;
                                                               if (n < 1 || n > w.image_count()) return INDEX;
                                                               return w.set_image_index(n);
                                                           });
                                                       }},
                                                      {MEMBER_IMAGECOUNT, MemberType::Integer,
                                                       [](M& o, int, uint8_t* area, uint32_t) {
                                                           return o.Reads([&](ImageWand& w) {
                                                               return MakeIntegerScalar(area, w.image_count());
                                                           });
                                                       }},
                                                      {MEMBER_COLORBACK, MemberType::Integer,
                                                       [](M& o, int, uint8_t* area, uint32_t) {
                                                           return o.Reads([&](ImageWand& w) {
                                                               return MakeIntegerScalar(area, w.backgroundColour);
                                                           });
                                                       },
                                                       [](M& o, int, const uint8_t* value) {
                                                           return o.Changes(value, true, [&](ImageWand& w) {
                                                               int32_t colour = COLOUR_NOT_GIVEN,
                                                                       unused = COLOUR_NOT_GIVEN;
                                                               if (int rc = ParseColourPair(value, colour, unused))
                                                                   return rc;
                                                               return colour == COLOUR_NOT_GIVEN
                                                                          ? OK
                                                                          : w.set_background(colour);
                                                           });
                                                       }},
                                                      {MEMBER_FORMAT, MemberType::Text,
                                                       [](M& o, int, uint8_t* area, uint32_t size) {
                                                           return o.Reads([&](ImageWand& w) {
                                                               return text_out(&o, area, size, w.format());
                                                           });
                                                       },
                                                       [](M& o, int, const uint8_t* value) {
                                                           return o.Changes(value, false, [&](ImageWand& w) {
                                                               std::string format;
                                                               if (int rc = text_in(value, TEXT_LIMIT, format))
                                                                   return rc;
                                                               return w.set_format(format);
                                                           });
                                                       }},
                                                      {MEMBER_FORMATS, MemberType::Nested,
                                                       [](M& o, int, uint8_t* area, uint32_t size) {
                                                           return o.Reads([&](ImageWand&) {
                                                               return names_out(&o, area, size, image_formats());
                                                           });
                                                       }},
                                                      {MEMBER_QUALITY, MemberType::Integer,
                                                       [](M& o, int, uint8_t* area, uint32_t) {
                                                           return o.Reads([&](ImageWand& w) {
                                                               return MakeIntegerScalar(area, w.quality());
                                                           });
                                                       },
                                                       [](M& o, int, const uint8_t* value) {
                                                           return o.Changes(value, false, [&](ImageWand& w) {
                                                               int n = 0;
                                                               if (int rc = ReadOneInteger(value, n)) return rc;
                                                               return w.set_quality(n);
                                                           });
                                                       }},
                                                      {MEMBER_COPY, MemberType::Any,
                                                       [](M& o, int, uint8_t* area, uint32_t) {
                                                           return o.Reads([&](ImageWand&) {
                                                               if (int rc = o.Copy()) return rc;
                                                               return MakeEmptyMatrix(area);
                                                           });
                                                       }},
                                                      {MEMBER_PASTE, MemberType::Any,
                                                       [](M& o, int, uint8_t* area, uint32_t) {
                                                           return o.Reads([&](ImageWand&) {
                                                               if (int rc = o.Paste()) return rc;
                                                               o.MarkChanged();
                                                               return MakeEmptyMatrix(area);
                                                           });
                                                       }},
                                                      // Drawing starts from the image as it is: no writing back first.
                                                      {MEMBER_DRAW, MemberType::Any, nullptr,
                                                       [](M& o, int member, const uint8_t* value) {
                                                           if (!value) return DOMAIN;
                                                           int rc = o.Draw(member, value);
                                                           if (rc == OK) o.MarkChanged();
                                                           return rc;
                                                       }},
                                                      {MEMBER_SAVE, MemberType::Any, nullptr, set_file},
                                                      {MEMBER_LOAD, MemberType::Any, nullptr, set_file},
                                                      {MEMBER_TRANSFORM, MemberType::Any, nullptr,
                                                       [](M& o, int, const uint8_t* value) {
                                                           return o.Changes(value, true, [&](ImageWand&) {
                                                               return o.Transform(value);
                                                           });
                                                       }},
                                                      {MEMBER_SETOPACITY, MemberType::Any, nullptr,
                                                       [](M& o, int, const uint8_t* value) {
                                                           return o.Changes(value, true, [&](ImageWand& w) {
                                                               std::vector<double> d;
                                                               if (int rc = float_numbers(value, d, 0)) return rc;
                                                               if (d.size() != 1) return LENGTH;
                                                               return w.set_opacity(d[0]);
                                                           });
                                                       }},
                                                      {MEMBER_OVERLAY, MemberType::Any, nullptr,
                                                       [](M& o, int, const uint8_t* value) {
                                                           return o.Changes(value, true, [&](ImageWand&) {
                                                               return o.Overlay(value);
                                                           });
                                                       }},
                                                  });
    return table;
}

int QwiImage::LoadOrSave(int member, const std::string& file) {
    if (!ServesFileMember()) return NO_MEMORY;
    // The image library opens the file itself, and would wait on a FIFO: a
    // name it may not read or write fails as a read or write that fails.
    if (member != MEMBER_SAVE) return IsReadableFileName(file) ? wand_->load(file) : image_domain_error;
    return IsReplaceableFile(file) ? wand_->save(file) : image_domain_error;
}

// An empty name asks for one: the open dialog for "load", "file" and
// "overlay", the save dialog for "save".  Only a set of the member alone
// shows it (see QwiSystem::dialogSetAllowed); cancelling changes nothing
// and answers 0, and a chosen name goes to `use` as a named one would.
int QwiImage::AskForFile(bool save, std::function<int(const std::string&)> use) {
    QwiSystem* system = System();
    if (!system->dialogSetAllowed) return DIALOG_NOT_ALLOWED;
    auto* dialog = new QFileDialog;
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters(NameFiltersOf(QString::fromLatin1(save ? IMAGE_SAVE_FILTER : IMAGE_OPEN_FILTER)));
    return fileDialog_.Show(system, dialog, [this, use = std::move(use)](QDialog& finished, int result) {
        if (result != QDialog::Accepted) return OK;
        QStringList chosen = static_cast<QFileDialog&>(finished).selectedFiles();
        // A name too long to take fails as an unreadable file would.
        if (chosen.isEmpty() || chosen.first().isEmpty() || chosen.first().size() >= qsizetype(TEXT_LIMIT)) return DOMAIN;
        if (int rc = SyncFromDrawing()) return rc;
        return use(chosen.first().toStdString());
    });
}
