#include "compose/ProgramFailure.h"

#include "platform/Error.h"

#include <new>

namespace sendolin {

std::string ProgramFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        return error.Message();
    } catch (const std::bad_alloc&) {
        return "Nicht genügend Arbeitsspeicher.";
    } catch (const std::exception& error) {
        return std::string("Unerwarteter Fehler: ") + error.what();
    } catch (...) {
        return "Unerwarteter Fehler.";
    }
}

} // namespace sendolin
