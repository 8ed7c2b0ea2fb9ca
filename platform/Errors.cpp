/*
 * Rethrows the current exception to read its text; with none active, throw terminates.
 */
#include "platform/Errors.h"

#include <exception>

std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error";
    }
}
