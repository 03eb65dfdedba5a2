# Third-party libraries, found once for every target of the tree.
find_package(Threads REQUIRED)
find_package(Poco REQUIRED COMPONENTS
  Foundation Net NetSSL Crypto XML JSON Data DataSQLite Zip Util)
find_package(pugixml REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(EXPAT REQUIRED)
