# Copies a manual page into the build, with the project's version in its footer.
file(READ ${IN} text)
string(REGEX REPLACE "\n\\.Os\n" "\n.Os TARVO ${VERSION}\n" text "${text}")
file(WRITE ${OUT} "${text}")
