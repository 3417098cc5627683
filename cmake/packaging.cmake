# The Debian package (scripts/package): the program under /opt/larkspan-pos, a launcher on the
# PATH that keeps the shop's data in the user's data folder, a desktop entry with its icons, and
# a systemd user timer for nightly backups. Only the files below are installed: no header,
# library archive or CMake file of the build.

set(POS_PACKAGE_MAINTAINER "Larkspan POS developers <maintainers@larkspan.example>"
    CACHE STRING "Maintainer written into the Debian package")

set(pos_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS larkspan-pos RUNTIME DESTINATION opt/larkspan-pos/bin)
install(PROGRAMS ${pos_packaging_dir}/larkspan-pos-launcher.sh
    DESTINATION usr/bin RENAME larkspan-pos)
install(FILES ${pos_packaging_dir}/larkspan-pos.desktop DESTINATION usr/share/applications)
install(FILES ${pos_packaging_dir}/larkspan-pos.svg
    DESTINATION usr/share/icons/hicolor/scalable/apps)
install(FILES ${pos_packaging_dir}/larkspan-pos-backup.service
              ${pos_packaging_dir}/larkspan-pos-backup.timer
    DESTINATION usr/lib/systemd/user)

# The bitmap sizes of the icon, drawn from the SVG by rsvg-convert (librsvg2-bin) with the build.
set(POS_ICON_SIZES 16 22 24 32 48 64 128 256)
find_program(POS_RSVG_CONVERT rsvg-convert)
if(POS_RSVG_CONVERT)
    set(icon_outputs)
    foreach(size IN LISTS POS_ICON_SIZES)
        set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/larkspan-pos.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
            COMMAND ${POS_RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio
                    --output=${png} ${pos_packaging_dir}/larkspan-pos.svg
            DEPENDS ${pos_packaging_dir}/larkspan-pos.svg
            VERBATIM)
        list(APPEND icon_outputs ${png})
        install(FILES ${png} DESTINATION usr/share/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(larkspan_pos_icons ALL DEPENDS ${icon_outputs})
else()
    message(STATUS "rsvg-convert not found: the package would lack the icon's PNG sizes "
                   "(scripts/install-deps installs librsvg2-bin)")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME larkspan-pos)
set(CPACK_PACKAGE_VENDOR "Larkspan POS")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${POS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Point of sale and back office for one shop")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A register with product tiles, barcode scanning, volume pricing, discounts, tax,\n\
split tenders and parked carts; cashier shifts; the catalogue and stock with\n\
spreadsheet import; purchasing; customers and returns; reports exported to PDF\n\
and XLSX; users with PIN login; backups, also unattended from a systemd timer.\n\
All data lives in one SQLite file in the user's data folder.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
# The shared libraries the program links, as Debian packages (dpkg-shlibdeps), and what it
# loads at run time beyond them: Qt's platform plugins, the XLSX writer (opened with dlopen
# when a report is exported), the printing system's library (opened when the cash drawer is
# opened), PostgreSQL's client library and the fonts the screens are drawn with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SQLite 3.35 is the first to give new ids through RETURNING. PostgreSQL's client library is
# opened with dlopen by a till that shares a database server.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6charts6, libxlsxwriter4, fonts-dejavu-core, fonts-inter, libsqlite3-0 (>= 3.35), libcups2, libpq5")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
