/* A shared library standing in for one the game opens on first use, holding none of its
   functions (see tests/CMakeLists.txt). */
int skyreach_stand_in_library;
