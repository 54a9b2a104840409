// The widths of the results list's columns: name and folder share what the fixed
// columns leave of the list's width, and the widths a user set are kept across starts.
#pragma once

#include <string>
#include <string_view>

class QHeaderView;

namespace kw {

// The narrowest a name or folder column becomes when the list shrinks.
constexpr int MinNameWidth = 60;
constexpr int MinFolderWidth = 80;

// Gives the name and folder columns the width `available` leaves after the other
// columns, shared in their present proportion (each at least its minimum). A list too
// narrow for the minimums scrolls sideways.
void FitNameAndFolder(QHeaderView& header, int available);

// "100,170,60,110,80,60": the width of every column, as the settings keep them.
std::string ColumnWidthsText(const QHeaderView& header);
// Applies widths read back by ColumnWidthsText. A text that does not hold one width
// per column, or a width outside 8..4000 pixels, changes nothing: the stored line may
// come from another version or a hand-edited file.
void ApplyColumnWidths(QHeaderView& header, std::string_view text);

}  // namespace kw
