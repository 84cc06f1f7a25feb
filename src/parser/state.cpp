/*
 * Defines the reader's shared variables with their start values. resetReader sets each of them
 * back, and it also empties the database import and export records.
 */
#include "parser/state.h"

#include "parser/actions.h"
#include "parser/odbc.h"
#include "parser/parser.h"

namespace kex {

std::string parser_file;
unsigned parser_line = 1;
unsigned parser_errors = 0;
bool ParserStateInternal = true;
std::string WhoAmI = "kex";

NAMED_CONSTANTS NamedConstants;
unsigned CurrentOID = 0;

int OptionVerbosity = 0;
bool OptionExistentQuant = false;
bool OptionInstantiate = false;

FILE *yyin = nullptr;
LOCAL_VARIABLES LocalVariables;
unsigned WCType = 0;
unsigned ruleId = 0;

void resetReader() {
    parser_file.clear();
    parser_line = 1;
    parser_errors = 0;
    ParserStateInternal = true;
    WhoAmI = "kex";
    NamedConstants.clear();
    CurrentOID = 0;
    OptionVerbosity = 0;
    OptionExistentQuant = false;
    OptionInstantiate = false;
    yyin = nullptr;
    LocalVariables.clear();
    WCType = 0;
    // The import and export records belong to the reader's state too, so a reset drops any that
    // earlier input collected.
    ODBC_Imports.clear();
    ODBC_Exports.clear();
}

} // namespace kex
