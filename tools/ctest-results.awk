# Reads the JUnit file of a ctest run (--output-junit) and prints one line per test:
# its status (run, fail, notrun, ...), a tab, its name, a tab, and for a test that did
# not run the reason: the line GoogleTest printed after "Skipped", else ctest's own.
function attr(name,    m) {
    if (match($0, " " name "=\"[^\"]*\"")) {
        m = substr($0, RSTART + length(name) + 3, RLENGTH - length(name) - 4)
        return unescape(m)
    }
    return ""
}
function unescape(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
    gsub(/&apos;/, "'", s); gsub(/&#10;/, " ", s); gsub(/&amp;/, "\\&", s)
    return s
}
/<testcase / {
    name = attr("name"); status = attr("status"); reason = ""; next_is_reason = 0
    next
}
/<skipped / {
    fallback = attr("message")
    if (fallback == "SKIP_REGULAR_EXPRESSION_MATCHED") fallback = "no reason given"
    next
}
next_is_reason {
    next_is_reason = 0
    if ($0 !~ /^\[  SKIPPED \]/) reason = unescape($0)
}
/: Skipped$/ { next_is_reason = 1 }
/<\/testcase>/ {
    if (status == "notrun" && reason == "") reason = fallback
    printf "%s\t%s\t%s\n", status, name, reason
    fallback = ""
}
