/*
 * Reads mail with GMime into a MailText or a MailMessage. A message goes through Reader::Message,
 * which adds subject and addresses and hands the MIME tree to Part; Part recurses and sends text
 * bodies to TextPart. One Reader spans a whole mailbox, so its set of people and its full flag
 * hold across messages. MailMessage::Read takes the headers itself and starts at Part. What the
 * getters return belongs to the message, so the message is unreferenced after the last use.
 */
#include "MailReader.h"

#include <fcntl.h>
#include <gmime/gmime.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <set>

#include "DocumentFields.h"
#include "gleaners/MailMessage.h"
#include "gleaners/GumboExtractor.h"
#include "toolbelt/ErrorClasses.h"

namespace {

constexpr size_t kMaxMessages = 50000;
// Bounds the recursion between Part and Message, whose depth the file decides.
constexpr int kMaxDepth = 16;
constexpr gint64 kMaxTextPartBytes = gint64(32) << 20;
constexpr size_t kMaxPeople = 200;

// GMime must be initialised before its other calls; call_once makes that happen once, also when
// several threads start reading together.
void InitGMime() {
  static std::once_flag sOnce;
  std::call_once(sOnce, [] { g_mime_init(); });
}

std::u16string U16(const char* utf8) { return utf8 ? DocumentFields::FromUTF8(utf8) : std::u16string(); }

struct Reader {
  MailText* out = nullptr;
  const std::atomic<bool>* aborted = nullptr;
  std::set<std::u16string> people;
  bool full = false;

  // Once AppendContent refuses text, full stays set: later text is dropped, Part returns at once
  // and ReadMailbox ends its loop.
  void Add(const std::u16string& text) {
    if (!full && !DocumentFields::AppendContent(out->content, text)) full = true;
  }
  void AddLine(const std::u16string& text) {
    if (text.empty()) return;
    DocumentFields::EndLine(out->content);
    Add(text);
    Add(u"\n");
  }
  void AddPeople(InternetAddressList* list) {
    if (!list) return;
    const int count = internet_address_list_length(list);
    // The limit counts distinct people over the whole life of the Reader. The address belongs to
    // the list, while the string made from it has to be freed here.
    for (int i = 0; i < count && people.size() < kMaxPeople; ++i) {
      InternetAddress* address = internet_address_list_get_address(list, i);
      gchar* text = internet_address_to_string(address, nullptr, FALSE);
      std::u16string person = DocumentFields::Trimmed(U16(text));
      g_free(text);
      if (!person.empty() && people.insert(person).second)
        DocumentFields::AppendValue(out->people, person);
    }
  }

  void TextPart(GMimeObject* object, bool html) {
    GMimeDataWrapper* wrapper = g_mime_part_get_content(GMIME_PART(object));
    GMimeStream* stream = wrapper ? g_mime_data_wrapper_get_stream(wrapper) : nullptr;
    if (stream) {
      // This is the size of the body as stored, before decoding; an unknown length of -1 passes
      // the limit.
      const gint64 length = g_mime_stream_length(stream);
      if (length > kMaxTextPartBytes) return;  // a body this large is data, not a letter
    }
    gchar* text = g_mime_text_part_get_text(GMIME_TEXT_PART(object));
    if (!text) return;
    std::string utf8(text);
    g_free(text);
    if (html) utf8 = GumboExtractor::VisibleText(std::move(utf8));
    DocumentFields::EndLine(out->content);
    Add(DocumentFields::FromUTF8(utf8));
  }

  void Part(GMimeObject* object, int depth) {
    if (!object || depth > kMaxDepth || full) return;
    if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      const int count = g_mime_multipart_get_count(multipart);
      GMimeContentType* type = g_mime_object_get_content_type(object);
      if (type && g_mime_content_type_is_type(type, "multipart", "alternative")) {
        // One of the alternatives: plain text when there is one.
        GMimeObject* chosen = nullptr;
        for (int i = 0; i < count && !chosen; ++i) {
          GMimeObject* child = g_mime_multipart_get_part(multipart, i);
          GMimeContentType* ct = g_mime_object_get_content_type(child);
          if (ct && g_mime_content_type_is_type(ct, "text", "plain")) chosen = child;
        }
        // MIME orders alternatives by rising faithfulness to the original, so without plain text
        // among the direct children the last is the best one.
        if (!chosen && count > 0) chosen = g_mime_multipart_get_part(multipart, count - 1);
        Part(chosen, depth + 1);
        return;
      }
      for (int i = 0; i < count; ++i) Part(g_mime_multipart_get_part(multipart, i), depth + 1);
      return;
    }
    if (GMIME_IS_MESSAGE_PART(object)) {
      // The added depth keeps an attached message from setting the title and date, which Message
      // does at depth 0.
      Message(g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)), depth + 1);
      return;
    }
    if (!GMIME_IS_PART(object)) return;
    GMimePart* part = GMIME_PART(object);
    const char* name = g_mime_part_get_filename(part);
    if (name && *name) AddLine(U16(name));  // attachments are found by their names
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (!GMIME_IS_TEXT_PART(object) || !type) return;
    // Plain and HTML parts are read even when they carry a filename; other text types are read
    // just when they have none.
    if (g_mime_content_type_is_type(type, "text", "plain")) TextPart(object, false);
    else if (g_mime_content_type_is_type(type, "text", "html")) TextPart(object, true);
    else if (g_mime_content_type_is_type(type, "text", "*") && !name) TextPart(object, false);
  }

  void Message(GMimeMessage* message, int depth) {
    if (!message || depth > kMaxDepth) return;
    const std::u16string subject = DocumentFields::Trimmed(U16(g_mime_message_get_subject(message)));
    // ReadMailbox and ReadMessageFile raise the count after this call, so it is still 0 for the
    // first message. Title and date thus come from the first outermost message.
    if (out->messages == 0 && depth == 0) {
      out->title = subject;
      if (GDateTime* date = g_mime_message_get_date(message)) out->date = long(g_date_time_to_unix(date));
    }
    AddLine(subject);
    for (GMimeAddressType type : {GMIME_ADDRESS_TYPE_FROM, GMIME_ADDRESS_TYPE_TO, GMIME_ADDRESS_TYPE_CC}) {
      InternetAddressList* list = g_mime_message_get_addresses(message, type);
      AddPeople(list);
      if (list) {
        // The full address list goes into the content, also for people already in the set or past
        // its limit.
        gchar* text = internet_address_list_to_string(list, nullptr, FALSE);
        if (text && *text) AddLine(U16(text));
        g_free(text);
      }
    }
    Part(g_mime_message_get_mime_part(message), depth);
    DocumentFields::EndLine(out->content);
  }
};

GMimeStream* OpenStream(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw HierarchicalException(MailErrors::kClass, MailErrors::kCannotOpen, MailErrors::kOnly, errno,
                                path + ": cannot be opened");
  return g_mime_stream_fs_new(fd);  // owns the descriptor
}

// The byte count line of an ".emlx" file: the message follows it.
bool EmlxRange(GMimeStream* stream, gint64& start, gint64& length) {
  // One byte less than the buffer is read, so the zero at its end stops strtoll. For "1234" and a
  // line end, start becomes 5 and length 1234; the substream then spans byte 5 up to, but not
  // including, 1239 and leaves out what follows the message.
  char line[32] = {};
  const ssize_t got = g_mime_stream_read(stream, line, sizeof line - 1);
  if (got <= 0) return false;
  const char* end = static_cast<const char*>(std::memchr(line, '\n', size_t(got)));
  if (!end) return false;
  char* stop = nullptr;
  length = std::strtoll(line, &stop, 10);
  if (stop == line || length <= 0) return false;
  start = gint64(end - line + 1);
  return true;
}

void Finish(MailText& out) {
  DocumentFields::AppendAttribute(u"kMDItemTitle", out.title, out.spotlightAttributes);
  DocumentFields::AppendAttribute(u"kMDItemAuthors", out.people, out.spotlightAttributes);
}

// The message of a message file (null when it holds none); the caller unrefs it.
GMimeMessage* ParseMessageFile(const std::string& path, bool emlx) {
  InitGMime();
  GMimeStream* stream = OpenStream(path);
  if (emlx) {
    gint64 start = 0, length = 0;
    if (EmlxRange(stream, start, length)) {
      // The substream and the parser each hold their own reference to the stream under them, so
      // this function drops its own right after handing it over.
      GMimeStream* message = g_mime_stream_substream(stream, start, start + length);
      g_object_unref(stream);
      stream = message;
    } else {
      g_mime_stream_reset(stream);  // no count: read it as a plain message
    }
  }
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_object_unref(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  return message;
}

std::u16string AddressText(GMimeMessage* message, GMimeAddressType type) {
  InternetAddressList* list = g_mime_message_get_addresses(message, type);
  if (!list) return {};
  gchar* text = internet_address_list_to_string(list, nullptr, FALSE);
  std::u16string result = DocumentFields::Trimmed(U16(text));
  g_free(text);
  return result;
}

}  // namespace

bool MailMessage::Read(const std::string& path, bool emlx, MailMessage& out) {
  out = MailMessage();
  GMimeMessage* message = nullptr;
  // The exception of OpenStream becomes false here, with out already reset; ReadMessageFile lets
  // it through.
  try {
    message = ParseMessageFile(path, emlx);
  } catch (const HierarchicalException&) {
    return false;
  }
  if (!message) return false;
  out.subject = DocumentFields::Trimmed(U16(g_mime_message_get_subject(message)));
  out.from = AddressText(message, GMIME_ADDRESS_TYPE_FROM);
  out.to = AddressText(message, GMIME_ADDRESS_TYPE_TO);
  if (GDateTime* date = g_mime_message_get_date(message)) out.date = g_date_time_to_unix(date);
  // The body alone: the parts as the extractors read them, without the header lines.
  MailText text;
  // Starting at Part instead of Message leaves out this message's subject and address lines;
  // attached messages still bring theirs.
  Reader reader;
  reader.out = &text;
  reader.Part(g_mime_message_get_mime_part(message), 0);
  g_object_unref(message);
  out.body = std::move(text.content);
  return true;
}

namespace MailReader {

bool ReadMessageFile(const std::string& path, bool emlx, MailText& out, const std::atomic<bool>* aborted) {
  GMimeMessage* message = ParseMessageFile(path, emlx);
  if (!message) return false;
  Reader reader;
  reader.out = &out;
  reader.aborted = aborted;
  reader.Message(message, 0);
  g_object_unref(message);
  // Set after Message, which takes title and date only while the count is 0.
  out.messages = 1;
  Finish(out);
  return true;
}

bool ReadMailbox(const std::string& path, MailText& out, const std::atomic<bool>* aborted) {
  InitGMime();
  GMimeStream* stream = OpenStream(path);
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_object_unref(stream);
  g_mime_parser_set_format(parser, GMIME_FORMAT_MBOX);
  Reader reader;
  reader.out = &out;
  reader.aborted = aborted;
  // The limits and the abort flag are checked between messages. Hitting a limit keeps what was
  // read, whereas an abort makes the result false.
  while (out.messages < kMaxMessages && !reader.full && !(aborted && aborted->load())) {
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    if (!message) break;
    reader.Message(message, 0);
    g_object_unref(message);
    ++out.messages;
    if (g_mime_parser_eos(parser)) break;
  }
  g_object_unref(parser);
  if (aborted && aborted->load()) return false;
  if (out.messages > 0) {
    // A mailbox's title is its first message's only when it holds one message.
    if (out.messages > 1) out.title.clear();
    // Finish copies the title into the attributes, so it has to come after the title may have been
    // cleared.
    Finish(out);
  }
  return out.messages > 0;
}

bool LooksLikeMailbox(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char start[5] = {};
  const ssize_t got = read(fd, start, sizeof start);
  close(fd);
  // A mailbox starts with "From" and a space; a message's "From:" header differs in the fifth
  // byte, and a file under five bytes is refused.
  return got == 5 && std::memcmp(start, "From ", 5) == 0;
}

}  // namespace MailReader
