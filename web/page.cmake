# page.cmake - writes btree.html, one file holding the page's HTML, its style,
# its script and the core's WebAssembly, with a Content-Security-Policy that
# lets through only that style and that script, by their hashes, and the
# compiling of WebAssembly.
#
#   cmake -DSOURCE_DIR=web -DCORE_JS=btree_core.js -DCORE_WASM=btree_core.wasm
#         -DVERSION=1.1.0 -DOUTPUT=btree.html -P page.cmake

foreach(var SOURCE_DIR CORE_JS CORE_WASM VERSION OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "page.cmake: ${var} is not set")
  endif()
endforeach()

# Base64 (RFC 4648, with padding) of a string of hex digits.
function(hex_to_base64 hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  math(EXPR bytes "${length} / 2")
  math(EXPR rest "${bytes} % 3")
  # Whole groups of three bytes: four characters each.
  math(EXPR whole "(${bytes} - ${rest}) * 2")
  set(result "")
  set(i 0)
  while(i LESS whole)
    string(SUBSTRING "${hex}" ${i} 6 group)
    math(EXPR n "0x${group}")
    math(EXPR a "(${n} >> 18) & 63")
    math(EXPR b "(${n} >> 12) & 63")
    math(EXPR c "(${n} >> 6) & 63")
    math(EXPR d "${n} & 63")
    string(SUBSTRING "${alphabet}" ${a} 1 ca)
    string(SUBSTRING "${alphabet}" ${b} 1 cb)
    string(SUBSTRING "${alphabet}" ${c} 1 cc)
    string(SUBSTRING "${alphabet}" ${d} 1 cd)
    string(APPEND result "${ca}${cb}${cc}${cd}")
    math(EXPR i "${i} + 6")
  endwhile()
  if(rest EQUAL 1)
    string(SUBSTRING "${hex}" ${i} 2 group)
    math(EXPR n "0x${group}")
    math(EXPR a "(${n} >> 2) & 63")
    math(EXPR b "(${n} << 4) & 63")
    string(SUBSTRING "${alphabet}" ${a} 1 ca)
    string(SUBSTRING "${alphabet}" ${b} 1 cb)
    string(APPEND result "${ca}${cb}==")
  elseif(rest EQUAL 2)
    string(SUBSTRING "${hex}" ${i} 4 group)
    math(EXPR n "0x${group}")
    math(EXPR a "(${n} >> 10) & 63")
    math(EXPR b "(${n} >> 4) & 63")
    math(EXPR c "(${n} << 2) & 63")
    string(SUBSTRING "${alphabet}" ${a} 1 ca)
    string(SUBSTRING "${alphabet}" ${b} 1 cb)
    string(SUBSTRING "${alphabet}" ${c} 1 cc)
    string(APPEND result "${ca}${cb}${cc}=")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The CSP source for an inline element's text: 'sha256-<base64 of digest>'.
function(csp_hash text out)
  string(SHA256 digest "${text}")
  hex_to_base64("${digest}" b64)
  set(${out} "'sha256-${b64}'" PARENT_SCOPE)
endfunction()

file(READ "${CORE_WASM}" wasm_hex HEX)
hex_to_base64("${wasm_hex}" wasm_base64)

file(READ "${SOURCE_DIR}/page.css" style)
file(READ "${CORE_JS}" core)
file(READ "${SOURCE_DIR}/gbk.js" gbk)
file(READ "${SOURCE_DIR}/page.js" app)
file(READ "${SOURCE_DIR}/page.html" html)

# One module script: the core's factory, the wasm's bytes, the GBK tables and
# the page. Inline, so the page is one file that works from file:// too.
set(script "\n${core}\nconst CORE_WASM_BASE64 = '${wasm_base64}';\n${gbk}\n${app}")
string(REPLACE "</script" "<\\/script" script "${script}")
csp_hash("${script}" script_hash)
csp_hash("${style}" style_hash)

# Nothing but the page's own style and script: no other source of any kind,
# no base, no form target, no plugin.
set(csp "default-src 'none'; script-src ${script_hash} 'wasm-unsafe-eval'; style-src ${style_hash}; base-uri 'none'; form-action 'none'")

set(placeholders CSP VERSION STYLE SCRIPT)
set(value_CSP "${csp}")
set(value_VERSION "${VERSION}")
set(value_STYLE "${style}")
set(value_SCRIPT "${script}")
foreach(name ${placeholders})
  string(FIND "${html}" "@${name}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "page.cmake: page.html has no @${name}@")
  endif()
  string(REPLACE "@${name}@" "${value_${name}}" html "${html}")
endforeach()
file(WRITE "${OUTPUT}" "${html}")
