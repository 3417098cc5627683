# pos_c_string_escape(<out-var> <text>): the text ready to stand between the double quotes of a
# C++ string literal, so installation values such as a store name with quotes or backslashes
# build and keep every character.
function(pos_c_string_escape out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\r" "\\r" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
