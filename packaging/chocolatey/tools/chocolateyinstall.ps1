# Installs Korvald @VERSION@ from its release archive, refused unless the
# archive's SHA-256 is the one below.
$ErrorActionPreference = 'Stop'
$toolsDir = Split-Path -Parent $MyInvocation.MyCommand.Definition

$packageArgs = @{
    packageName    = $env:ChocolateyPackageName
    unzipLocation  = $toolsDir
    url64bit       = '@URL@'
    checksum64     = '@SHA256@'
    checksumType64 = 'sha256'
}
Install-ChocolateyZipPackage @packageArgs

# Korvald.exe is the windows: its shim starts it without waiting for it to close.
New-Item -ItemType File -Force -Path (Join-Path $toolsDir 'Korvald.exe.gui') | Out-Null
