# The PE tests read the linked executable image, before the picture is appended.
add_dependencies(pe_image_test varnok_image)
target_compile_definitions(pe_image_test PRIVATE VARNOK_IMAGE_FILE="$<TARGET_FILE:varnok_image>")
