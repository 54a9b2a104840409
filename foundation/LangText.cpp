// Texts by number from the language file, and the message boxes that take their
// title, and by default their icon, from a text number.
#include "foundation/LangText.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

#include "escape/EscapeDecoder.h"
#include "escape/Escapes.h"
#include "foundation/Settings.h"
#include "foundation/TextIds.h"
#include "platform/IniSectionCache.h"

namespace kw {

namespace {

std::atomic<IMessageBoxes*> installedBoxes{nullptr};

// Set while this thread decodes a language text: a codec error met then is not shown,
// and the codec's message source answers nothing, so decoding never asks for a text.
thread_local bool decodingLanguageText = false;

std::string ReadLanguageValue(int number) {
    char key[16];
    std::snprintf(key, sizeof key, "%.4d", number);
    // Hold the lock only to learn the path: a reader that kept it during the file
    // read would starve a language change while workers word many messages.
    std::string path;
    {
        std::shared_lock lock(LanguageFileLock());
        if (!LanguageFile) return {};
        path = LanguageFile->FileName();
    }
    // A job words dozens of texts; parsing the whole file again for each one cost more
    // than the rest of a short job's start and end together.
    static TIniSectionCache strings("String");
    return strings.Find(path, key).value_or("");
}

// The text with its escapes decoded, or nothing when it holds one that cannot be. The
// codec's error is never shown, so it is not worded from the language file meanwhile.
std::optional<std::string> Decoded(const std::string& value) {
    if (value.find('\\') == std::string::npos) return value;
    const bool wasDecoding = std::exchange(decodingLanguageText, true);
    struct Restore {
        bool was;
        ~Restore() { decodingLanguageText = was; }
    } restore{wasDecoding};
    try {
        return DecodeEscapes(value, false);
    } catch (const EEscapeError&) {
        return std::nullopt;
    }
}

unsigned IconForTitle(int titleNumber) {
    switch (titleNumber) {
        case TitleWarning:
        case TitleQuestion:
            return MB_ICONWARNING;
        case TitleError:
            return MB_ICONERROR;
        case TitleInformation:
            return MB_ICONINFORMATION;
        default:
            return 0;
    }
}

}  // namespace

void SetMessageBoxes(IMessageBoxes* boxes) {
    installedBoxes.store(boxes);
}

std::string LangText(int number) {
    std::string value = ReadLanguageValue(number);
    // A bad escape is a fault of the language file: it must not fail the user's job
    // (a worker words its progress line with a text), so the text shows as it stands.
    std::optional<std::string> decoded = Decoded(value);
    return decoded ? std::move(*decoded) : value;
}

std::string LangTextFmt(int number, std::initializer_list<FormatArg> values) {
    return FormatText(LangText(number), values);
}

int LangBox(const std::string& text, int titleNumber, unsigned flags) {
    if ((flags & MB_ICONMASK) == 0) flags |= IconForTitle(titleNumber);
    IMessageBoxes* boxes = installedBoxes.load();
    if (boxes == nullptr) return IDCANCEL;
    return boxes->Show(text, LangText(titleNumber), flags | MB_TASKMODAL);
}

int LangBoxId(int titleNumber, int textNumber, unsigned flags) {
    return LangBox(LangText(textNumber), titleNumber, flags);
}

int LangBoxFmt(int titleNumber, int textNumber, unsigned flags,
               std::initializer_list<FormatArg> values) {
    return LangBox(LangTextFmt(textNumber, values), titleNumber, flags);
}

std::string DateTimeText(TDateTime value) {
    std::string text = " ";
    text += FormatDateTime(LangText(TextDurationPattern), value);
    return text;
}

std::string EscapeErrorText(int number) {
    if (decodingLanguageText) return {};
    // An error message that cannot be decoded itself gives way to the built-in one.
    return Decoded(ReadLanguageValue(number)).value_or("");
}

}  // namespace kw
