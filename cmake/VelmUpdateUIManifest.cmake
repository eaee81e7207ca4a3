# cmake -DUUI=<library> -DDLL=<companion> -DOUT=<file> -P: the text the signature covers.
file(SHA256 ${UUI} _uui)
file(SHA256 ${DLL} _dll)
file(WRITE ${OUT} "VelmUpdateUI.uui ${_uui}\nVelmUIUpd.dll ${_dll}\n")
