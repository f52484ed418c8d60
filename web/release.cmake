# release.cmake - copies the page to its release name and writes the
# checksum file beside it, "<sha256>  <name>" and a line feed, as sha256sum
# writes it and sha256sum -c reads it.
#
#   cmake -DPAGE=btree.html -DRELEASE=btree-1.1.0.html -P release.cmake

file(COPY_FILE "${PAGE}" "${RELEASE}")
file(SHA256 "${RELEASE}" digest)
get_filename_component(name "${RELEASE}" NAME)
file(WRITE "${RELEASE}.sha256" "${digest}  ${name}\n")
