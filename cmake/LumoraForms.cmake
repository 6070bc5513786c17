# lumora_configure_form(INPUT OUTPUT): configures a Qt Designer form whose rich
# text carries the documentation address (LUMORA_DOCS_URL). The address sits in
# an HTML attribute inside XML, so it is escaped for both; the function scope
# keeps the cache setting itself untouched.
function(lumora_configure_form input output)
  set(url "${LUMORA_DOCS_URL}")
  string(REPLACE "&" "&amp;amp;" url "${url}")
  string(REPLACE "\"" "&amp;quot;" url "${url}")
  string(REPLACE "<" "&amp;lt;" url "${url}")
  string(REPLACE ">" "&amp;gt;" url "${url}")
  set(LUMORA_DOCS_URL "${url}")
  configure_file(${input} ${output} @ONLY)
endfunction()
