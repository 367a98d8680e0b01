// The CUPS printer backend: the only code that talks to the print spooler.
#pragma once

// Makes the stream print on the default CUPS destination (which honours
// PRINTER and lpoptions), as text/plain.
void printer_use_cups();
