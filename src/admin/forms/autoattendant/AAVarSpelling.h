// The editor's conversion of the call variables' spellings, through the VoiceXML library.
#pragma once

// Installs the VoiceXML library's conversion as the project files' spelling conversion.
void AA_InstallVarSpellingConverter();
