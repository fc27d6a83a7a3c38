# Makes the user guide's HTML page from its Markdown source at build time:
#     cmake -DMARKDOWN=markdown_py -DINPUT=docs/user-guide.md -DOUTPUT=.../user-guide.html
#           -DVERSION=x.y.z -P tools/make_guide.cmake
# MARKDOWN is Python-Markdown's command (Debian package python3-markdown); its body is put into
# a page of its own with a table of contents and a small style sheet, so that the desktop's
# browser shows it without anything from the network.
cmake_minimum_required(VERSION 3.25)
foreach(var MARKDOWN INPUT OUTPUT VERSION)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "make_guide: ${var} is not set")
    endif()
endforeach()

get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
set(config "${OUTPUT}.config.json")
file(WRITE "${config}" [=[{"markdown.extensions.toc": {"toc_depth": "2-2", "title": "Contents"}}]=])
execute_process(
    COMMAND "${MARKDOWN}" -q -o html -e utf-8 -x markdown.extensions.toc
        -x markdown.extensions.tables -c "${config}" "${INPUT}"
    OUTPUT_VARIABLE body
    RESULT_VARIABLE rc)
file(REMOVE "${config}")
if(NOT rc EQUAL 0 OR body STREQUAL "")
    message(FATAL_ERROR "make_guide: ${MARKDOWN} failed on ${INPUT}")
endif()

set(page [=[<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="generator" content="Tessel @VERSION@">
<title>Tessel User Guide</title>
<style>
body { font-family: sans-serif; line-height: 1.5; max-width: 46em; margin: 2em auto;
       padding: 0 1em; color: #222; background: #fff; }
h1 { border-bottom: 2px solid #3c6eb4; padding-bottom: 0.2em; }
h2 { margin-top: 2em; border-bottom: 1px solid #ccc; }
code, pre { font-family: monospace; background: #f4f4f4; }
pre { padding: 0.6em; overflow-x: auto; }
table { border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
.toc { background: #f7f7f7; border: 1px solid #ddd; padding: 0.2em 1em; display: inline-block; }
.toc .toctitle { font-weight: bold; }
footer { margin-top: 3em; color: #666; font-size: 0.9em; }
@media (prefers-color-scheme: dark) {
  body { color: #ddd; background: #1e1e1e; }
  code, pre, .toc { background: #2a2a2a; }
  th, td, .toc { border-color: #444; }
}
</style>
</head>
<body>
@BODY@
<footer>Tessel @VERSION@</footer>
</body>
</html>
]=])
string(REPLACE "@BODY@" "${body}" page "${page}")
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
file(WRITE "${OUTPUT}.tmp" "${page}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
