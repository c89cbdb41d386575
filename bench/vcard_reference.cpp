// What our vCard reader and writer are measured against: the parser and writer of Evolution's
// contacts library (EVCard, libebook-contacts-1.2), timed inside this process as ours are in
// bench/vcard:
//   vcard_reference read FILE TIMES    reads FILE into memory, then parses it TIMES + 1 times,
//                                      the first not kept
//   vcard_reference write FILE TIMES   makes EVCards of the cards in FILE, then writes them all
//                                      TIMES + 1 times as vCard 3.0, the first not kept
// An EVCard holds one card, so reading splits the file at its END:VCARD lines and gives each
// card to its own EVCard (e_vcard_construct_full on the card's bytes: e_vcard_new_from_string
// without first copying the card into a string of its own). EVCard parses lazily, when its
// attributes are first asked for: e_vcard_get_attributes forces the parse, and every value and
// parameter value is then looked at, base64 data decoded (e_vcard_attribute_get_values_decoded),
// as our reader decodes it. Writing starts from new EVCards holding copies of the attributes
// read from FILE (untimed): a card that was never parsed would be written back as its string.
// Each card's string is appended, with the CRLF that e_vcard_to_string leaves off after
// END:VCARD, to one buffer, as our writer gives one buffer for the file.
// read prints "cards N", "properties N" (VERSION not counted) and "ms MS..."; write prints
// "bytes N" and "ms MS...": the processor time (user and system) of this process in
// milliseconds, as bench/vcard measures ours. Freeing what was read or written is not timed.
#include <libebook-contacts/libebook-contacts.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The processor time of this process so far, in milliseconds.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

bool isNamed(EVCardAttribute* attribute, const char* name)
{
    return g_ascii_strcasecmp(e_vcard_attribute_get_name(attribute), name) == 0;
}

bool isBase64(EVCardAttribute* attribute)
{
    GList* encoding = e_vcard_attribute_get_param(attribute, EVC_ENCODING);
    if (!encoding)
        return false;
    const char* value = static_cast<const char*>(encoding->data);
    return g_ascii_strcasecmp(value, "b") == 0 || g_ascii_strcasecmp(value, "BASE64") == 0;
}

struct Read {
    std::vector<EVCard*> cards;
    long properties = 0;
    // What looking at the values came to, so that the compiler keeps the looking.
    std::size_t touched = 0;
};

// Every card of the text, parsed, each value and parameter looked at.
Read readAll(const std::string& text)
{
    Read read;
    std::size_t start = 0;
    while ((start = text.find("BEGIN:VCARD", start)) != std::string::npos) {
        std::size_t end = text.find("\nEND:VCARD", start);
        end = end == std::string::npos ? text.size() : text.find('\n', end + 1);
        end = end == std::string::npos ? text.size() : end + 1;
        auto* card = static_cast<EVCard*>(g_object_new(e_vcard_get_type(), nullptr));
        e_vcard_construct_full(card, text.data() + start, gssize(end - start), nullptr);
        read.cards.push_back(card);
        start = end;

        for (GList* a = e_vcard_get_attributes(card); a; a = a->next) {
            auto* attribute = static_cast<EVCardAttribute*>(a->data);
            if (!isNamed(attribute, EVC_VERSION))
                ++read.properties;
            for (GList* v = e_vcard_attribute_get_values(attribute); v; v = v->next)
                read.touched += std::strlen(static_cast<const char*>(v->data));
            for (GList* p = e_vcard_attribute_get_params(attribute); p; p = p->next) {
                auto* param = static_cast<EVCardAttributeParam*>(p->data);
                for (GList* v = e_vcard_attribute_param_get_values(param); v; v = v->next)
                    read.touched += std::strlen(static_cast<const char*>(v->data));
            }
            if (isBase64(attribute)) {
                for (GList* v = e_vcard_attribute_get_values_decoded(attribute); v; v = v->next)
                    read.touched += static_cast<GString*>(v->data)->len;
            }
        }
    }
    return read;
}

void freeAll(const std::vector<EVCard*>& cards)
{
    for (EVCard* card : cards)
        g_object_unref(card);
}

// New cards with copies of the attributes of the read ones, VERSION left to the writer.
std::vector<EVCard*> copiesOf(const std::vector<EVCard*>& read)
{
    std::vector<EVCard*> cards;
    cards.reserve(read.size());
    for (EVCard* source : read) {
        EVCard* card = e_vcard_new();
        for (GList* a = e_vcard_get_attributes(source); a; a = a->next) {
            auto* attribute = static_cast<EVCardAttribute*>(a->data);
            if (!isNamed(attribute, EVC_VERSION))
                e_vcard_append_attribute(card, e_vcard_attribute_copy(attribute));
        }
        cards.push_back(card);
    }
    return cards;
}

void printTimes(const std::vector<double>& times)
{
    std::printf("ms");
    for (double ms : times)
        std::printf(" %.3f", ms);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc != 4 || (mode != "read" && mode != "write")) {
        std::fprintf(stderr, "usage: vcard_reference read|write FILE TIMES\n");
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    if (!file) {
        std::fprintf(stderr, "vcard_reference: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string text = contents.str();
    const int times = std::max(1, std::atoi(argv[3]));
    std::vector<double> kept;

    if (mode == "read") {
        Read last;
        for (int i = 0; i <= times; ++i) {
            const double start = cpuMs();
            Read read = readAll(text);
            const double ms = cpuMs() - start;
            if (i > 0)
                kept.push_back(ms);
            freeAll(last.cards);
            last = std::move(read);
        }
        std::printf("cards %zu\nproperties %ld\n", last.cards.size(), last.properties);
        freeAll(last.cards);
    } else {
        Read read = readAll(text);
        const std::vector<EVCard*> cards = copiesOf(read.cards);
        freeAll(read.cards);
        std::size_t bytes = 0;
        for (int i = 0; i <= times; ++i) {
            const double start = cpuMs();
            GString* out = g_string_new(nullptr);
            for (EVCard* card : cards) {
                gchar* written = e_vcard_to_string(card, EVC_FORMAT_VCARD_30);
                g_string_append(out, written);
                g_string_append(out, "\r\n");
                g_free(written);
            }
            const double ms = cpuMs() - start;
            if (i > 0)
                kept.push_back(ms);
            bytes = out->len;
            g_string_free(out, TRUE);
        }
        std::printf("bytes %zu\n", bytes);
        freeAll(cards);
    }
    printTimes(kept);
    return 0;
}
