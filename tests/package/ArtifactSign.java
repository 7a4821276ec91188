import com.zelk.pkcs11.api.Pkcs7;
import com.zelk.pkcs11.api.SoftwareToken;
import com.zelk.pkcs11.api.VerifiedData;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;

/** Signs with a PKCS#12 file through the API and verifies the result: ArtifactSign P12 PASSWORD OUT. */
public class ArtifactSign {
    public static void main(String[] args) throws Exception {
        byte[] content = "signed through the jar alone".getBytes(StandardCharsets.UTF_8);
        byte[] signature;
        try (SoftwareToken token = new SoftwareToken(Path.of(args[0]))) {
            token.login(args[1].toCharArray());
            signature = token.sign(content);
        }
        VerifiedData verified = Pkcs7.verify(signature);
        if (!Arrays.equals(verified.content(), content)) throw new AssertionError("verified content differs");
        Files.write(Path.of(args[2]), signature);
        System.out.println("signed and verified by " + verified.signer().subject());
    }
}
