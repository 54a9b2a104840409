// The expression templates that DefRegExp writes into a settings file, in the order
// they are written. A table of its own so the tests check the writer against it.
#pragma once

namespace kw::res {

struct TTemplate {
    const char* Name;
    const char* Expression;
};

inline constexpr TTemplate DefaultTemplates[] = {
    {"Real Number", R"(([+\-]?\d+(\.\d+)?([eE][+\-]?\d+)?))"},
    {"Integer Number", R"(([+\-]?\d+))"},
    {"International Phone", R"(((\+\d *)?(\(\d+\) *)?\d+(-\d*)*))"},
    {"E-Mail Address", R"(([_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+))"},
    {"Internet URL",
     R"((([Ff][Tt][Pp]|[Hh][Tt][Tt][Pp])://([_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)*)(/[_a-zA-Z\d\-\.]*)*))"},
};

}  // namespace kw::res
