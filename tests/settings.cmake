# The settings tests read the linked executable image, before the picture is appended.
add_dependencies(settings_test varnok_image)
target_compile_definitions(settings_test PRIVATE VARNOK_IMAGE_FILE="$<TARGET_FILE:varnok_image>")
