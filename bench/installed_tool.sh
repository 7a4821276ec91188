# Sourced by the benchmarks that run the tool as a user installs it. With build_dir and work set:
# installs the build into work/prefix (the install also makes the tool's class-data archive), sets
# vexo to the installed tool, and makes a signer: key.pem, cert.pem and signer.p12 (password
# "bench") in work.
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
vexo=$work/prefix/bin/vexo

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 30 \
  -subj "/CN=Bench Signer" -addext "keyUsage=critical,digitalSignature,nonRepudiation" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.p12" -passout pass:bench
