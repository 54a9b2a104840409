// The settings-file form of the key bindings: "Keystroke<n>=<command name>,<ShortCut>
// [,<ShortCut2>]", commands by name so that the file stays readable and survives a
// renumbering of the codes.
#include "textview/KeyStrokes.h"

#include <optional>
#include <string_view>

#include "textview/WordNumber.h"

namespace kw {

namespace {

// Turns bindings into name and value strings and back. Saving writes one value per binding in
// collection order; loading splits each value at its commas, trims and parses the fields, and
// fills a separate collection that replaces the current one only after every value has been
// accepted.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string_view> SplitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto comma = text.find(',');
        // Without a further comma, substr takes the rest, so empty text still yields one field and
        // a trailing comma yields an empty last one.
        fields.push_back(Trimmed(text.substr(0, comma)));
        if (comma == std::string_view::npos) return fields;
        text.remove_prefix(comma + 1);
    }
}

struct TStoredBinding {
    TZqEditorCommand Command;
    TZqShortCut ShortCut;
    TZqShortCut ShortCut2;
};

std::optional<TStoredBinding> ParseBinding(std::string_view value) {
    const auto fields = SplitFields(value);
    if (fields.size() < 2 || fields.size() > 3) return std::nullopt;
    const auto command = NameToEditorCommand(fields[0]);
    const auto shortCut = ParseWordNumber(fields[1]);
    // A missing second shortcut counts as a readable 0; the test below rejects fields that failed
    // to parse, not the number 0.
    const auto shortCut2 = fields.size() == 3 ? ParseWordNumber(fields[2]) : TZqShortCut(0);
    if (!command || !shortCut || !shortCut2) return std::nullopt;
    return TStoredBinding{*command, *shortCut, *shortCut2};
}

}  // namespace

TZqKeyStrokeValues TZqKeyStrokes::SaveToValues() const {
    TZqKeyStrokeValues values;
    for (int i = 0; i < Count(); ++i) {
        const TZqKeyStroke& item = (*this)[i];
        std::string value =
            EditorCommandToName(item.Command) + "," + std::to_string(item.ShortCut());
        if (item.ShortCut2() != 0) value += "," + std::to_string(item.ShortCut2());
        values.emplace_back("Keystroke" + std::to_string(i + 1), std::move(value));
    }
    return values;
}

void TZqKeyStrokes::LoadFromValues(const TZqKeyStrokeValues& values) {
    TZqKeyStrokes loaded;
    for (const auto& [name, value] : values) {
        const auto binding = ParseBinding(value);
        if (!binding) throw EZqKeyError("Invalid key binding: " + name + "=" + value);
        TZqKeyStroke& item = loaded.Add();
        item.Command = binding->Command;
        // Checks against the bindings loaded so far. A pair of two zeros is exempt, so several
        // keyless bindings can load.
        item.SetShortCuts(binding->ShortCut, binding->ShortCut2);
    }
    // Bindings know their collection: move them over and tell them.
    items_.swap(loaded.items_);
    // Otherwise owner_ would still point to the local `loaded`, which is gone after the return,
    // and the next SetShortCut would consult a dead object.
    for (auto& item : items_) item->owner_ = this;
}

}  // namespace kw
