# Lays out the two viewer packages below STAGE and zips them into OUTPUT.
# Every page lives below "CONTENT/"; neither package has a start page of its
# own, so the pages are addressed by name below the package's address.
foreach(name viewer video)
  set(content ${STAGE}/${name}/CONTENT)
  file(REMOVE_RECURSE ${STAGE}/${name})
  file(COPY ${SOURCE}/${name}/CONTENT/ DESTINATION ${content})
  file(COPY ${SOURCE}/common/Scripts/ DESTINATION ${content}/Scripts)
endforeach()

set(libraries ${STAGE}/viewer/CONTENT/Scripts/Libraries)
file(COPY ${PDFJS}/build/pdf.js ${PDFJS}/build/pdf.worker.js DESTINATION ${libraries}/pdfjs)
file(COPY ${PDFJS}/web/cmaps ${PDFJS}/web/standard_fonts DESTINATION ${libraries}/pdfjs)
file(COPY ${EPUBJS} DESTINATION ${libraries}/epubjs)

file(MAKE_DIRECTORY ${OUTPUT})
foreach(name viewer video)
  set(package ${OUTPUT}/viewer_${name}.vornpackage)
  file(REMOVE ${package})
  execute_process(COMMAND ${ZIP} -q -r -X ${package} CONTENT
                  WORKING_DIRECTORY ${STAGE}/${name} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not pack ${package}")
  endif()
endforeach()
